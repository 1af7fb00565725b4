// A secret store in memory for tests: reachable or not as the test says, with every kept secret visible.
#pragma once

#include "platform/secret/secret.h"

#include <map>
#include <string>
#include <utility>

namespace testsupport {

class FakeSecretStore : public platform::SecretStore {
  public:
    bool Reachable() override { return reachable; }
    bool Store(const std::string& product, const std::string& user, const std::string& secret) override {
        if (!reachable)
            return false;
        secrets[{product, user}] = secret;
        return true;
    }
    bool Lookup(const std::string& product, const std::string& user, std::string* secret) override {
        auto it = secrets.find({product, user});
        if (!reachable || it == secrets.end())
            return false;
        *secret = it->second;
        return true;
    }
    bool Erase(const std::string& product, const std::string& user) override {
        if (!reachable)
            return false;
        secrets.erase({product, user});
        return true;
    }

    bool reachable = true;
    std::map<std::pair<std::string, std::string>, std::string> secrets;
};

} // namespace testsupport
