// The desktop module's secret store: the Secret Service through libsecret.
#include "platform/secret/SecretService.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

const SecretSchema* AccountSchema() {
    static const SecretSchema schema = {"org.velmorra.Account",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"product", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Whether the session bus knows a Secret Service: a running owner of its name, or one it may start. No
// session bus is started for the question (an X11 autolaunch could hang a headless run).
bool ServiceOnSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, &error);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    g_clear_error(&error);
    if (!found) {
        GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000,
                                                      nullptr, &error);
        if (names) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            g_variant_get(names, "(as)", &iter);
            while (g_variant_iter_next(iter, "&s", &name))
                if (g_strcmp0(name, "org.freedesktop.secrets") == 0)
                    found = true;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        g_clear_error(&error);
    }
    g_object_unref(bus);
    return found;
}

class LibsecretStore : public SecretStore {
  public:
    bool Reachable() override {
        std::lock_guard<std::mutex> lk(lock_);
        if (!asked_) {
            reachable_ = ServiceOnSessionBus();
            asked_ = true;
        }
        return reachable_;
    }
    bool Store(const std::string& product, const std::string& user, const std::string& secret) override {
        if (!Reachable())
            return false;
        const std::string label = product + " account (" + user + ")";
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(
            AccountSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
            "product", product.c_str(), "user", user.c_str(), nullptr);
        return Answered(error) && ok;
    }
    bool Lookup(const std::string& product, const std::string& user, std::string* secret) override {
        if (!Reachable())
            return false;
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(AccountSchema(), nullptr, &error, "product",
                                                   product.c_str(), "user", user.c_str(), nullptr);
        if (!Answered(error) || !found)
            return false;
        secret->assign(found);
        secret_password_free(found);
        return true;
    }
    bool Erase(const std::string& product, const std::string& user) override {
        if (!Reachable())
            return false;
        GError* error = nullptr;
        secret_password_clear_sync(AccountSchema(), nullptr, &error, "product", product.c_str(), "user",
                                   user.c_str(), nullptr);
        return Answered(error);
    }

  private:
    // False (and the store unreachable from now on) when a call failed.
    bool Answered(GError* error) {
        if (!error)
            return true;
        g_error_free(error);
        std::lock_guard<std::mutex> lk(lock_);
        reachable_ = false;
        return false;
    }

    std::mutex lock_;
    bool asked_ = false;
    bool reachable_ = false;
};

} // namespace

SecretStore& SecretServiceStore() {
    static LibsecretStore store;
    return store;
}

} // namespace platform
