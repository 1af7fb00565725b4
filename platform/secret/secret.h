// Account passwords kept outside the settings: the desktop's secret store (the Secret Service over D-Bus),
// with a copy in memory for this run when no store answers; keyed by product and user name.
#pragma once

#include <string>

namespace platform {

// A place that keeps secrets beyond this run.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // Whether the store answers now.
    virtual bool Reachable() = 0;
    virtual bool Store(const std::string& product, const std::string& user, const std::string& secret) = 0;
    // True with the secret when one is kept; false when none is or the store did not answer.
    virtual bool Lookup(const std::string& product, const std::string& user, std::string* secret) = 0;
    // True when none is kept afterwards.
    virtual bool Erase(const std::string& product, const std::string& user) = 0;
};

// The desktop's Secret Service through libsecret. It counts as reachable only while the session bus exists
// and a service owns (or can be started for) "org.freedesktop.secrets"; no bus is ever started for it.
SecretStore& DesktopSecretStore();

// Replaces the store behind the functions below (null: the desktop's again); the memory copies go.
void SetAccountSecretStore(SecretStore* store);

// Where a stored password went.
enum class SecretPlace {
    kStore,   // the secret store: it outlives the program
    kSession, // no store answered: kept in memory until the program ends
};
SecretPlace StoreAccountSecret(const std::string& product, const std::string& user,
                               const std::string& password);
// The password from the store, else from this run's memory; false when neither has one.
bool LookupAccountSecret(const std::string& product, const std::string& user, std::string* password);
void EraseAccountSecret(const std::string& product, const std::string& user);

} // namespace platform
