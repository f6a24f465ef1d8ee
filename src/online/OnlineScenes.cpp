/*
 * Ties the names of the title, account and board scenes to their builder functions. The builders
 * are passed on without being called here. Other screens load scenes by these exact strings, as
 * NickNameCamera does with "Title" and "AccountLogin", so a renamed scene needs both places
 * changed.
 */
#include "online/OnlineScenes.h"

#include "online/AccountChangePW.h"
#include "online/AccountEditing.h"
#include "online/AccountLogin.h"
#include "online/AccountMigration.h"
#include "online/NickNameCamera.h"
#include "online/RichiestCamera.h"
#include "online/ScoresCamera.h"
#include "online/TitleCamera.h"
#include "platform/core/SceneManager.h"

void registerOnlineScenes() {
    SceneManager::registerScene("Title", buildTitleScene);
    SceneManager::registerScene("AccountCreation", buildAccountCreationScene);
    SceneManager::registerScene("AccountLogin", buildAccountLoginScene);
    SceneManager::registerScene("AccountEditing", buildAccountEditingScene);
    SceneManager::registerScene("AccountChangePW", buildAccountChangePWScene);
    SceneManager::registerScene("AccountMigration", buildAccountMigrationScene);
    SceneManager::registerScene("Scores", buildScoresScene);
    SceneManager::registerScene("Richest", buildRichestScene);
}
