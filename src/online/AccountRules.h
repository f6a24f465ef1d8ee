// AccountRules: the checks of the account screens, in the order the screens
// run them. Every check runs; each failure writes its message and moves the
// focus, so the last failure is the one the player reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace AccountRules {

enum class Field { Nickname, Password, Email, NewPassword1, NewPassword2 };

struct Failure {
    std::string message;
    Field focus;
};

// Lengths count characters, not bytes.
size_t length(std::string_view utf8);
// The characters and spacing of the server's rule for new names
// (nickname::check): no separators of its lists (",", "-", the bullet), no
// invisible or control characters, single spaces inside only, one script.
// Send nickname::normalize() of what was typed.
bool nicknameCharactersAllowed(std::string_view nick);

std::vector<Failure> checkCreation(std::string_view nick, std::string_view pass, std::string_view email);
std::vector<Failure> checkLogin(std::string_view nick, std::string_view pass);
std::vector<Failure> checkMigration(std::string_view nick, std::string_view pass, std::string_view email);
std::vector<Failure> checkPasswordChange(std::string_view new1, std::string_view new2);

}  // namespace AccountRules
