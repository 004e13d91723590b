// One operation of the token store on the real credential store, for tests
// across processes:
//   token_store_probe save ACCESS REFRESH EXPIRES_AT SCOPE   -> "saved"
//   token_store_probe load                                   -> the pair's JSON text, or "none"
//   token_store_probe clear                                  -> "cleared"
// A failure of the store prints "failed: <reason>" and exits 1; bad
// arguments exit 2.
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "client/auth/token_json.h"
#include "client/auth/token_store.h"
#include "client/platform/qt/keychain_credential_backend.h"

namespace {

int fail(const std::string& reason) {
    std::cout << "failed: " << reason << std::endl;
    return 1;
}

int run(const std::string& mode, int argc, char** argv) {
    using namespace vardant;
    platform::KeychainCredentialBackend backend;
    auth::TokenStore store(backend);
    if (mode == "save" && argc == 6) {
        const auto expires_at = auth::parse_expiry(argv[4]);
        if (!expires_at) return 2;
        const auto saved = store.save(auth::TokenSet{argv[2], argv[3], *expires_at, argv[5]});
        if (!saved.ok) return fail(saved.error);
        std::cout << "saved" << std::endl;
        return 0;
    }
    if (mode == "load" && argc == 2) {
        const std::string service(auth::TokenStore::SERVICE_NAME);
        const std::string account(auth::TokenStore::TOKEN_KEY);
        const auto read = backend.read(service, account);
        if (read.status == platform::CredentialStatus::failed) return fail(read.error);
        const auto tokens = store.load();
        std::cout << (tokens ? auth::token_set_json(*tokens) : "none") << std::endl;
        return 0;
    }
    if (mode == "clear" && argc == 2) {
        const auto cleared = store.clear();
        if (!cleared.ok) return fail(cleared.error);
        std::cout << "cleared" << std::endl;
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    return run(argv[1], argc, argv);
}
