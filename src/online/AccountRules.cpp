/*
 * Checks what the player typed on the account screens and returns the failures as a list; nothing
 * here touches a widget. The order within a list matters, because showFailures() lets a later
 * message replace an earlier one. Creation and migration share nicknameChecks() and differ in
 * where their messages come from, while login and password change have shorter rules of their own.
 */
#include "online/AccountRules.h"

#include "platform/assets/Font.h"
#include "platform/common/Nickname.h"
#include "platform/common/Utf8.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace AccountRules {

// Decoding first makes an accented letter stored as two bytes count as one.
size_t length(std::string_view utf8) { return utf8::decode(utf8).size(); }

bool nicknameCharactersAllowed(std::string_view nick) {
    // The server's rule for new names (its lengths are checked apart, with their own messages).
    auto v = nickname::check(nickname::normalize(nick));
    // The two length verdicts count as allowed, since this question is about characters alone.
    return v == nickname::Verdict::ok || v == nickname::Verdict::tooShort || v == nickname::Verdict::tooLong;
}

namespace {
std::string text(int code) { return TavoLocalize::get(code); }

bool hasListSeparator(std::string_view nick) {
    // The bullet takes three bytes in UTF-8, so it is searched for as a string and not as a single
    // char.
    return nick.find(',') != std::string_view::npos || nick.find('-') != std::string_view::npos ||
           nick.find("\xE2\x80\xA2") != std::string_view::npos;
}

// A new nickname: the lengths first, then the one rule the server keeps too.
void nicknameChecks(std::vector<Failure>& out, std::string_view nick, std::string shortMsg,
                    std::string longMsg) {
    if (length(nick) < 3) out.push_back({std::move(shortMsg), Field::Nickname});
    // With the line above, this leaves 3 to 19 characters as valid.
    if (length(nick) >= 20) out.push_back({std::move(longMsg), Field::Nickname});
    // The separators of the server's lists get their own words; the rest of the rule follows.
    if (hasListSeparator(nick)) {
        out.push_back({text(TextCode::NicknameCharacters), Field::Nickname});
        // Stops here so that the general check does not add a second message about the same
        // characters.
        return;
    }
    switch (nickname::check(nickname::normalize(nick))) {
        case nickname::Verdict::notText:
        case nickname::Verdict::badCharacter:
            out.push_back({text(TextCode::NicknameBadCharacter), Field::Nickname});
            break;
        case nickname::Verdict::badSpacing:
            out.push_back({text(TextCode::NicknameSpacing), Field::Nickname});
            break;
        case nickname::Verdict::mixedScripts:
            out.push_back({text(TextCode::NicknameScripts), Field::Nickname});
            break;
        default:  // the lengths are told above; a form that is not NFC is sent normalised
            break;
    }
}
}  // namespace

// Nickname, password, e-mail, in that order. The e-mail "a.b" fails twice, for the missing @ and
// for its length of 3, and the length message is the one left showing.
std::vector<Failure> checkCreation(std::string_view nick, std::string_view pass, std::string_view email) {
    std::vector<Failure> out;
    nicknameChecks(out, nick, text(358), text(359));
    if (length(pass) < 8) out.push_back({text(360), Field::Password});
    if (email.find('@') == std::string_view::npos) out.push_back({text(361), Field::Email});
    if (email.find('.') == std::string_view::npos) out.push_back({text(362), Field::Email});
    if (length(email) < 6) out.push_back({text(363), Field::Email});
    return out;
}

// Checks lengths only; a nickname's characters are not judged at login.
std::vector<Failure> checkLogin(std::string_view nick, std::string_view pass) {
    std::vector<Failure> out;
    if (length(nick) < 3) out.push_back({"Nickname must be at least 3 characters long", Field::Nickname});
    if (length(nick) >= 20) out.push_back({"Nickname must be less than 20 characters long", Field::Nickname});
    // Returns a fresh list, dropping any nickname failures: "ab" with the password "abc" reports
    // just the password.
    if (length(pass) < 8) {
        // A short password is the only message the login shows.
        return {{"Password must be at least 8 characters long", Field::Password}};
    }
    return out;
}

// The limits repeat those of checkCreation(), so change both together.
std::vector<Failure> checkMigration(std::string_view nick, std::string_view pass, std::string_view email) {
    std::vector<Failure> out;
    nicknameChecks(out, nick, "Nickname must be at least 3 characters long",
                   "Nickname must be less than 20 characters long");
    if (length(pass) < 8) out.push_back({"Password must be at least 8 characters long", Field::Password});
    if (email.find('@') == std::string_view::npos)
        out.push_back({"This email appears to be invalid, missing @", Field::Email});
    if (email.find('.') == std::string_view::npos)
        out.push_back({"This email appears to be invalid, missing .", Field::Email});
    if (length(email) < 6) out.push_back({"This email appears to be invalid", Field::Email});
    return out;
}

std::vector<Failure> checkPasswordChange(std::string_view new1, std::string_view new2) {
    std::vector<Failure> out;
    // For "abcdefgh" and "abc" this failure comes first and the length of the second follows, so
    // the focus request for NewPassword2 is the last one made.
    if (new1 != new2) out.push_back({text(357), Field::NewPassword1});
    if (length(new1) < 8) out.push_back({text(360), Field::NewPassword1});
    if (length(new2) < 8) out.push_back({text(360), Field::NewPassword2});
    return out;
}

}  // namespace AccountRules
