#include "platform/secret/secret.h"
#include "platform/dialog/DesktopModule.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The desktop module's store: none is reachable when the module cannot be loaded.
class ModuleSecretStore : public SecretStore {
  public:
    bool Reachable() override {
        const dialog::DesktopApi* api = dialog::Desktop();
        return api && api->secretReachable();
    }
    bool Store(const std::string& product, const std::string& user, const std::string& secret) override {
        const dialog::DesktopApi* api = dialog::Desktop();
        return api && api->secretStore(product, user, secret);
    }
    bool Lookup(const std::string& product, const std::string& user, std::string* secret) override {
        const dialog::DesktopApi* api = dialog::Desktop();
        return api && api->secretLookup(product, user, secret);
    }
    bool Erase(const std::string& product, const std::string& user) override {
        const dialog::DesktopApi* api = dialog::Desktop();
        return api && api->secretErase(product, user);
    }
};

// Overwrites a secret's characters before the text goes.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

struct Secrets {
    std::mutex lock;
    SecretStore* store = nullptr;
    std::map<std::pair<std::string, std::string>, std::string> session;

    void Forget(const std::pair<std::string, std::string>& key) {
        auto it = session.find(key);
        if (it != session.end()) {
            Wipe(it->second);
            session.erase(it);
        }
    }
};

Secrets& SecretState() {
    static Secrets secrets;
    return secrets;
}

SecretStore& CurrentStore() {
    Secrets& s = SecretState();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.store ? *s.store : DesktopSecretStore();
}

} // namespace

SecretStore& DesktopSecretStore() {
    static ModuleSecretStore store;
    return store;
}

void SetAccountSecretStore(SecretStore* store) {
    Secrets& s = SecretState();
    std::lock_guard<std::mutex> lk(s.lock);
    s.store = store;
    for (auto& entry : s.session)
        Wipe(entry.second);
    s.session.clear();
}

SecretPlace StoreAccountSecret(const std::string& product, const std::string& user,
                               const std::string& password) {
    SecretStore& store = CurrentStore();
    const bool kept = store.Reachable() && store.Store(product, user, password);
    Secrets& s = SecretState();
    std::lock_guard<std::mutex> lk(s.lock);
    s.Forget({product, user});
    if (kept)
        return SecretPlace::kStore;
    s.session[{product, user}] = password;
    return SecretPlace::kSession;
}

bool LookupAccountSecret(const std::string& product, const std::string& user, std::string* password) {
    {
        Secrets& s = SecretState();
        std::lock_guard<std::mutex> lk(s.lock);
        auto it = s.session.find({product, user});
        if (it != s.session.end()) {
            *password = it->second;
            return true;
        }
    }
    SecretStore& store = CurrentStore();
    return store.Reachable() && store.Lookup(product, user, password);
}

void EraseAccountSecret(const std::string& product, const std::string& user) {
    SecretStore& store = CurrentStore();
    if (store.Reachable())
        store.Erase(product, user);
    Secrets& s = SecretState();
    std::lock_guard<std::mutex> lk(s.lock);
    s.Forget({product, user});
}

} // namespace platform
