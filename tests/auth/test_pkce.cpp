// PKCE values and the authorization address.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/auth/auth_url.h"
#include "client/auth/oauth_constants.h"
#include "client/auth/pkce.h"

namespace vardant::auth {
namespace {

// Random or hashed values of 32 bytes have this shape: 256 bits in groups of six need 43
// characters once the padding is left off. The padding sign and the plain base64 characters "+"
// and "/" fail the check.
bool is_pkce_text(const std::string& text) {
    return text.size() == 43 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

TEST(PkceTest, EncodesBase64UrlWithoutPadding) {
    // Lengths of one to six bytes cover each remainder of a division by three, where padding would
    // otherwise appear. The last case needs both characters that differ from plain base64: the
    // bits of FB FF split into 62, 63 and 60, which give "-", "_" and "8".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "-_8"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64url_encode(bytes), text) << text;
}

TEST(PkceTest, ChallengeIsTheS256OfTheVerifier) {
    // The worked example of the PKCE standard.
    EXPECT_EQ(generate_code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifiersAndStatesAreFreshRandomText) {
    const std::string verifier = generate_code_verifier();
    const std::string state = generate_state();
    EXPECT_TRUE(is_pkce_text(verifier)) << verifier;
    EXPECT_TRUE(is_pkce_text(state)) << state;
    EXPECT_TRUE(is_pkce_text(generate_code_challenge(verifier)));
    // The shape checks above would also pass for a constant, so a second call has to give a
    // different value.
    EXPECT_NE(verifier, generate_code_verifier());
    EXPECT_NE(state, generate_state());
}

TEST(AuthUrlTest, FormEncodesTheParametersInOrder) {
    EXPECT_EQ(redirect_uri(47832), "http://127.0.0.1:47832/callback");
    // The state's "-" and "_" stay as they are, while ":" becomes %3A, "/" becomes %2F and the
    // spaces between scopes become "+". The comparison is on the whole text, so a changed
    // parameter order fails too.
    EXPECT_EQ(build_auth_url("https://site.example", redirect_uri(47832), "st-ate_1", "chal"),
              "https://site.example/api/oauth/authorize?response_type=code&client_id=" +
                  std::string(DEFAULT_CLIENT_ID) +
                  "&redirect_uri=http%3A%2F%2F127.0.0.1%3A47832%2Fcallback"
                  "&scope=profile%3Aread+skills%3Aread+skills%3Awrite+loadouts%3Aread+loadouts%3Awrite"
                  "+inventory%3Aread+inventory%3Awrite+notifications%3Aread+notifications%3Awrite"
                  "+exchange%3Aread+exchange%3Awrite&state=st-ate_1&code_challenge=chal&code_challenge_"
                  "method=S256");
}

TEST(AuthUrlTest, ClientIdIsOneUuid) {
    const std::string id(DEFAULT_CLIENT_ID);
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these indexes. Upper-case hex
        // digits are refused below.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_EQ(id[i] == '-', dash) << i;
        if (!dash) {
            EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << i;
        }
    }
}

}  // namespace
}  // namespace vardant::auth
