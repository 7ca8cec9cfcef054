/*
 * Formats a user id for messages, with the account's name in brackets when there is one.
 */
#include "files/user_names.h"

namespace nightjob {

std::string userNamed(uid_t user, const std::string& name) {
  std::string text = "uid " + std::to_string(user);
  return name.empty() ? text : text + " (" + name + ")";
}

std::string userText(Platform& platform, uid_t user) {
  Account account;
  SysResult found = platform.findAccount(user, account);
  // A lookup can succeed and still find nothing, which value 0 tells.
  return userNamed(user, found.failed() || found.value == 0 ? std::string() : account.name);
}

}  // namespace nightjob
