/*
 * Keeps one stored key per nickname, with the entry name built in one place so that reading,
 * writing and deleting agree on it.
 */
#include "online/AccountKeys.h"

#include "platform/services/PreferenceStore.h"

namespace AccountKeys {
namespace {

std::string entry(std::string_view nick) { return "AccountKey." + std::string(nick); }

}  // namespace

std::string of(std::string_view nick) {
    if (nick.empty()) return "";
    return PreferenceStore::shared().getString(entry(nick));
}

void remember(std::string_view nick, std::string_view key) {
    // An empty key is ignored and does not erase one already held.
    if (nick.empty() || key.empty()) return;
    PreferenceStore& store = PreferenceStore::shared();
    store.setString(entry(nick), key);
    store.flush();
}

void forget(std::string_view nick) {
    PreferenceStore& store = PreferenceStore::shared();
    // With nothing stored, the flush is spared.
    if (!store.hasKey(entry(nick))) return;
    store.deleteKey(entry(nick));
    store.flush();
}

}  // namespace AccountKeys
