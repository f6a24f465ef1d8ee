#include "app/AppServices.h"

#include <memory>

#include "online/Outbox.h"
#include "online/ServerConfig.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/net/Reachability.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/ProfanityFilter.h"
#include "server/EmbeddedServer.h"

namespace {
std::unique_ptr<marble::server::EmbeddedServer> gEmbedded;
}

bool startServices(const AppOptions& options) {
    PreferenceStore::setSharedPath(options.dataDir + "/preferences.dat", PreferenceStore::Options{true});
    // Resources alone knows where the assets are; the word lists are among them.
    const std::string& assets = Resources::root();
    if (!ProfanityFilter::shared().init(assets))
        Log::warning("Profanity word lists not found in " + assets + "/Profanity");

    if (auto configured = ServerConfig::load(options.dataDir, options.servers)) {
        ServerConfig::set(*configured);
        Log::info("Game server: configured addresses");
    } else {
        // No server of its own: run the server code here, on loopback.
        gEmbedded = std::make_unique<marble::server::EmbeddedServer>();
        const int port = gEmbedded->start(options.dataDir);
        if (port > 0) {
            const std::string base = "http://127.0.0.1:" + std::to_string(port);
            ServerConfig::set({base, base});
            Log::info("Game server: built in, on port " + std::to_string(port));
        } else {
            Log::error("The built-in game server could not start: " + gEmbedded->error());
            gEmbedded.reset();
            ServerConfig::set({"http://127.0.0.1:1", "http://127.0.0.1:1"});
        }
    }
    Reachability::setServerAddress(ServerConfig::current().primary);
    // Uploads of an earlier run that never reached the server go first.
    Outbox::open(options.dataDir + "/outbox.json");
    return true;
}

void stopServices() {
    if (gEmbedded) gEmbedded->stop();
    gEmbedded.reset();
    PreferenceStore::shared().flush();
}
