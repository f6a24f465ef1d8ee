#include "level/LevelBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "level/PieceFields.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/core/Scene.h"

namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";
constexpr std::string_view kBullet = "\xE2\x80\xA2";  // U+2022, between the challenge fields

bool begins(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

std::vector<std::pair<std::string, std::function<void(GameObject&)>>>& lineKinds() {
    static std::vector<std::pair<std::string, std::function<void(GameObject&)>>> k;
    return k;
}

GameObject* buildPiece(Scene& scene, const PieceLine& line) {
    if (!ObjectTemplates::has(line.kind)) {
        Log::warning("Error Instantiating " + line.kind);
        return nullptr;
    }
    GameObject* o = scene.instantiate(line.kind);
    if (!o) {
        Log::warning("Error Instantiating " + line.kind);
        return nullptr;
    }
    o->setTag(line.kind == "Start" ? "Start" : "HideObject");
    o->setPosition(line.position);
    o->setEulerAngles(line.eulerAngles);
    o->setLocalScale(line.scale);
    // Every built piece is named exactly as its template: the instance's copy
    // suffix goes, and so do the author's copy numbers.
    std::string name = o->name();
    if (name.size() >= kCloneSuffix.size() && name.ends_with(kCloneSuffix))
        name.resize(name.size() - kCloneSuffix.size());
    o->setName(name);
    if (!PieceTemplates::lookOnly())
        for (const auto& [prefix, rig] : lineKinds())
            if (begins(line.name, prefix)) {
                o->setName(prefix);
                rig(*o);
            }
    const PieceKinds::Extras family = PieceKinds::extrasOf(name);
    if (family != PieceKinds::Extras::None) {
        auto* fields = o->getComponent<PieceFields>();
        if (!fields) fields = o->addComponent<PieceFields>();
        fields->extras = line.extras;
        if (const auto* b = PieceFieldBindings::find(family); b && b->apply) b->apply(*o, line.extras);
    }
    return o;
}

}  // namespace

namespace LevelBuilder {

BuiltLevel build(Scene& scene, const LevelDescription& level, const BuildOptions& options) {
    BuiltLevel out;
    if (!level.ok()) return out;
    std::optional<PieceTemplates::LookOnly> lookOnly;
    if (options.lookOnly) lookOnly.emplace();
    out.artifactPosition = level.artifactPosition;
    out.pieces.reserve(level.pieces.size());
    for (const PieceLine& line : level.pieces) {
        GameObject* o = buildPiece(scene, line);
        if (!o) {
            ++out.missingTemplates;
            continue;
        }
        out.pieces.push_back(o);
        out.boxMin = glm::min(out.boxMin, line.position);
        out.boxMax = glm::max(out.boxMax, line.position);
        out.hasStart = out.hasStart || line.kind == "Start";
    }
    if (options.linkTeleports) linkTeleports(scene);
    return out;
}

BuiltLevel build(Scene& scene, std::string_view text, const BuildOptions& options,
                 std::vector<LevelFault>* faults) {
    const LevelDescription level = LevelText::parse(text, options.artifact);
    if (faults) *faults = level.faults;
    return build(scene, level, options);
}

bool buildLevelPieces(Scene& scene, std::string_view text, std::string* error) {
    BuildOptions options;
    options.artifact = PieceKinds::Artifact::Piece;
    const LevelDescription level = LevelText::parse(text, options.artifact);
    if (!level.ok()) {
        if (error) *error = level.faultText();
        return false;
    }
    build(scene, level, options);
    return true;
}

void onLineKind(std::string prefix, std::function<void(GameObject&)> rig) {
    lineKinds().emplace_back(std::move(prefix), std::move(rig));
}

void linkTeleports(Scene& scene) {
    const PieceFieldBindings::Binding* binding = PieceFieldBindings::find(PieceKinds::Extras::Teleport);
    for (GameObject* root : scene.rootObjects()) {
        if (!root->activeSelf() || root->isDestroyed() || !begins(root->name(), "TileTeleportIn")) continue;
        auto* fields = root->getComponent<PieceFields>();
        const auto* to = fields ? std::get_if<TeleportFields>(&fields->extras) : nullptr;
        GameObject* exit = to && !to->teleportTo.empty() ? scene.find(to->teleportTo) : nullptr;
        if (fields) fields->teleportExit = exit;
        if (binding && binding->link) binding->link(*root, exit);
    }
}

std::optional<ChallengeData> parseChallengeData(std::string_view data, std::vector<LevelFault>* faults) {
    auto fail = [&](std::string reason) -> std::optional<ChallengeData> {
        if (faults) faults->push_back({0, "challenge: " + std::move(reason)});
        return std::nullopt;
    };
    std::vector<std::string_view> f;
    size_t start = 0;
    while (f.size() < 6) {
        const size_t at = data.find(kBullet, start);
        if (at == std::string_view::npos) {
            f.push_back(data.substr(start));
            break;
        }
        f.push_back(data.substr(start, at - start));
        start = at + kBullet.size();
    }
    if (f.size() != 5)
        return fail("expected 5 fields separated by U+2022, found " +
                    std::string(f.size() > 5 ? "more" : std::to_string(f.size())));
    ChallengeData c;
    c.levelText = std::string(f[0]);
    const auto type = LevelText::parseInt(f[1]);
    const auto value = LevelText::parseFloat(f[2]);
    const auto prize = LevelText::parseInt(f[3]);
    const auto id = LevelText::parseInt(f[4]);
    if (!type) return fail("the type is not an integer");
    if (!value || *value < 0 || *value > 1e6f) return fail("the goal is not a number from 0 to 1000000");
    if (!prize || *prize < 0 || *prize > 1000000)
        return fail("the prize is not a whole number from 0 to 1000000");
    if (!id) return fail("the id is not an integer");
    c.challengeType = *type;
    c.challengeValue = *value;
    c.challengePrize = *prize;
    c.challengeID = *id;
    return c;
}

ChallengeBuild buildChallengeLevel(Scene& scene, std::string_view challengeData) {
    ChallengeBuild out;
    // No challenge (or none received): build nothing.
    if (challengeData == "Err1" || challengeData.empty()) return out;
    auto data = parseChallengeData(challengeData, &out.faults);
    if (!data) return out;
    out.data = *data;
    const LevelDescription level = LevelText::parse(data->levelText, PieceKinds::Artifact::NotAPiece);
    if (!level.ok()) {
        out.faults = level.faults;
        return out;
    }
    out.level = build(scene, level, BuildOptions{});
    out.built = true;
    if (GameObject* artifact = scene.find(PieceKinds::kArtifact))
        artifact->setPosition(out.level.artifactPosition.value_or(Vec3(0)));
    return out;
}

PreviewFrame buildPreview(Scene& scene, const std::vector<std::string>& lines, PreviewKind kind) {
    for (GameObject* root : std::vector<GameObject*>(scene.rootObjects()))
        if (root->activeSelf() && !root->isDestroyed() && root->tag() != "Static" &&
            root->name() != "Main Camera")
            scene.destroy(root);
    const LevelDescription level = LevelText::parseLines(lines, PieceKinds::Artifact::Piece);
    BuildOptions options;
    options.artifact = PieceKinds::Artifact::Piece;
    options.linkTeleports = false;
    options.lookOnly = true;
    // The artifact line is a piece here; the level's own "Artefatto" is found after it.
    const BuiltLevel built = build(scene, level, options);
    PreviewFrame frame;
    frame.pieces = int(built.pieces.size());
    Vec3 artifactAt(0);
    if (kind == PreviewKind::LevelSelection)
        for (const PieceLine& p : level.pieces)
            if (p.kind == PieceKinds::kArtifact) artifactAt = p.position;
    if (GameObject* artifact = scene.find(PieceKinds::kArtifact)) artifact->setPosition(artifactAt);
    if (built.pieces.empty()) return frame;  // nothing to frame: the camera keeps its place
    frame.center = (built.boxMin + built.boxMax) * 0.5f;
    const Vec3 size = built.boxMax - built.boxMin;
    const float s = std::max({size.x, size.y, size.z});
    frame.distanceFromTarget = 0.8f * s;
    frame.heightAboveGround = s / 3.0f;
    if (GameObject* center = scene.find("Center")) center->setPosition(frame.center);
    return frame;
}

PreviewFrame buildPreview(Scene& scene, int levelNumber, PreviewKind kind) {
    return buildPreview(scene, TavoLevels::lines(levelNumber - 1), kind);
}

std::string writeSDF(const Scene& scene) {
    std::string out;
    for (const GameObject* o : scene.rootObjects()) {
        if (!o->activeSelf() || o->isDestroyed()) continue;
        const PieceKinds::Extras family = PieceKinds::extrasOf(o->name());
        const PieceExtras extras =
            family == PieceKinds::Extras::None ? PieceExtras{} : PieceFieldBindings::extrasOf(*o, family);
        out += LevelText::formatLine(o->name(), o->position(), o->eulerAngles(), o->localScale(), extras);
        out += '\n';
    }
    return out;
}

std::string saveSDF(const Scene& scene, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = fs::path(folder) / ("SDF " + scene.name() + ".txt");
    const fs::path tmp = fs::path(folder) / ("SDF " + scene.name() + ".txt.part");
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        const std::string text = writeSDF(scene);
        f.write(text.data(), std::streamsize(text.size()));
        if (!f) {
            Log::warning("writeSDF: cannot write " + tmp.string());
            return {};
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        Log::warning("writeSDF: cannot write " + file.string());
        return {};
    }
    Log::info(file.string());
    return file.string();
}

}  // namespace LevelBuilder
