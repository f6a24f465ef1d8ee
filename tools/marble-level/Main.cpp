// marble-level: the level author's tool, running the game's own reader,
// builder, renderer and physics headless.
//
//   marble-level check FILE... [--kinds]   read and build each text
//   marble-level export FILE                the text a built level exports
//   marble-level shot LEVEL FILE.png [--size WxH] [--plain]   an overhead picture
//   marble-level replay LEVEL [SOLUTION] [--level N] [--trace]   play a recorded solution
//   marble-level solve LEVEL [-j N] [--budget S] [--moves N] [--beam N] [--refine N]
//                     [--grid auto|coarse|fine] [--after SOLUTION] [--partial FILE] [--level N] [--quiet]
//                                           search for the fewest throws that finish
//   marble-level tolerance LEVEL [SOLUTION] [--level N] [-j N] [--drag D] [--degrees A]
//                                           how many neighbours of each throw do the same
//   marble-level kinds                      every piece kind and its extra fields
//
// LEVEL is a level text's path, a level number (7) or a scene name
// ("Track 007"); numbers and names read the game's own texts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "level/LevelBuilder.h"
#include "level/LevelDescription.h"
#include "level/LevelJoints.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Quality.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"
#include "tools/marble-level/Replay.h"
#include "tools/marble-level/Solver.h"

namespace fs = std::filesystem;

namespace {

// Returns 2, so a caller can report a bad command line with "return usage(...)"; without why it
// prints the bare help.
int usage(const char* why = nullptr) {
    if (why) std::fprintf(stderr, "marble-level: %s\n", why);
    std::fprintf(
        stderr,
        "usage: marble-level check FILE... [--kinds]\n"
        "       marble-level export FILE\n"
        "       marble-level shot LEVEL FILE.png [--size WxH] [--plain]\n"
        "       marble-level replay LEVEL [SOLUTION] [--level N] [--trace]\n"
        "       marble-level solve LEVEL [-j N] [--budget SECONDS] [--moves N] [--beam N] [--refine N]\n"
        "                          [--grid auto|coarse|fine] [--after SOLUTION] [--partial FILE] [--level "
        "N]\n"
        "                          [--quiet]\n"
        "       marble-level tolerance LEVEL [SOLUTION] [--level N] [-j N] [--drag D] [--degrees A]\n"
        "       marble-level kinds\n"
        "LEVEL is a level text's path, a level number (1..100) or a scene name (\"Track 001\").\n");
    return 2;
}

// The number after option i (i moves onto it), when it lies within lo..hi.
bool numberAfter(const std::vector<std::string>& args, size_t& i, double lo, double hi, double& out) {
    // With no argument left, i does not move and out keeps its value.
    if (i + 1 >= args.size()) return false;
    char* end = nullptr;
    out = std::strtod(args[++i].c_str(), &end);
    // !*end demands that the whole argument was a number, so "12x" fails; "nan" fails too, as both
    // comparisons are false for it. out has been written by then, even when the result is false.
    return end && !*end && out >= lo && out <= hi;
}

// Binary mode keeps the bytes as they are. An empty file gives an empty string, a file that cannot
// be opened gives nullopt.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The assets beside the executable, as the game finds them.
void findAssets(const char* argv0) {
    // A root named in the environment wins, so nothing is changed here.
    if (std::getenv("MARBLE_ASSETS")) return;
    std::error_code ec;
    // canonical follows symbolic links, so a link to the tool still leads to the folder of the
    // real executable. When the path does not resolve, the root stays as it was.
    const fs::path exe = fs::canonical(fs::path(argv0), ec);
    if (!ec && fs::is_directory(exe.parent_path() / "assets"))
        Resources::setRoot((exe.parent_path() / "assets").string());
}

// A level number from "7", "007" or "Track 007"; 0 when the text is none of these.
int levelNumberOf(const std::string& s) {
    std::string digits = s.rfind("Track ", 0) == 0 ? s.substr(6) : s;
    // Three digits at most, which also keeps atoi far from overflow: "007" passes, "0007" does
    // not.
    if (digits.empty() || digits.size() > 3) return 0;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    const int n = std::atoi(digits.c_str());
    // Zero doubles as "no number", which works because levels count from 1; "000" ends up here as
    // 0 as well.
    return n >= 1 && n <= TavoLevels::maxLevels ? n : 0;
}

struct LevelSource {
    std::string name;  // for messages
    std::string text;
    // 0 marks a level of the author's own, for which the commands ask for a solution file or fall
    // back to 1.
    int number = 0;  // 1..100 when it is one of the game's levels
};

// A file on disk is tried first, so a file called "7" in the working directory hides level 7.
std::optional<LevelSource> levelSource(const std::string& arg) {
    if (fs::is_regular_file(arg)) {
        auto text = readFile(arg);
        if (!text) return std::nullopt;
        LevelSource s{arg, *text, 0};
        // "SDF Track 007.txt" is level 7.
        const std::string stem = fs::path(arg).stem().string();
        // The part after "SDF " goes through the same rules as a command argument, so a name that
        // does not fit leaves the number at 0.
        if (stem.rfind("SDF ", 0) == 0) s.number = levelNumberOf(stem.substr(4));
        return s;
    }
    const int n = levelNumberOf(arg);
    if (!n) return std::nullopt;
    // resourcePath counts from 0: level 7 asks for 6.
    auto text = Resources::loadText(TavoLevels::resourcePath(n - 1));
    if (!text) return std::nullopt;
    // Pads the number to three digits: 7 gets two zeros and 100 none. The min keeps the unsigned
    // subtraction from going below zero.
    return LevelSource{
        "Track " + std::string(3 - std::min<size_t>(3, std::to_string(n).size()), '0') + std::to_string(n),
        *text, n};
}

// Starts the engine and registers the piece templates, which have to be there before a level is
// built. Callers end it with Engine::shutdown.
void startEngine() {
    Engine::init(EngineConfig{});
    PieceTemplates::registerAll();
}

// ---- check ------------------------------------------------------------------

// A piece's kind as the author sees it: an unstable tile is built as a plain
// tile but is a kind of its own.
std::string authorKind(const PieceLine& p) {
    // Looks at the name, because by its kind an unstable tile cannot be told from a plain one.
    return p.name.rfind("TileInstable", 0) == 0 ? std::string("TileInstable") : p.kind;
}

// Below this many texts a kind counts as under-used in the summary of check --kinds.
constexpr int kWellUsed = 3;

// Goes through the files one by one. A fault sets status to 1 for good but does not stop the later
// files, so one run reports on them all.
int check(const std::vector<std::string>& files, bool kinds) {
    startEngine();
    int status = 0;
    // Filled by texts that pass all checks; a faulty one does not count towards the summary.
    std::map<std::string, int> textsUsing;  // kind -> texts that use it, for the summary
    for (const std::string& file : files) {
        auto text = readFile(file);
        if (!text) {
            std::printf("%s: cannot read the file\n", file.c_str());
            status = 1;
            continue;
        }
        const LevelDescription level = LevelText::parse(*text, PieceKinds::Artifact::Piece);
        // A text with parse faults is not built; its faults are listed by line and the next file
        // follows.
        if (!level.ok()) {
            for (const LevelFault& f : level.faults)
                std::printf("%s:%d: %s\n", file.c_str(), f.line, f.reason.c_str());
            status = 1;
            continue;
        }
        // Built for real, colliders and all, so a piece that cannot be made shows.
        BuiltLevel built;
        // The function refers to level and built of this round of the loop, so the scene is
        // registered again for each file and must be loaded before the round ends.
        SceneManager::registerScene("Check", [&](Scene& s) {
            BuildOptions o;
            o.artifact = PieceKinds::Artifact::Piece;
            built = LevelBuilder::build(s, level, o);
        });
        SceneManager::loadScene("Check");
        // built is read below, after the scene was loaded and has run for a frame.
        Engine::runFrames(1, 0.0);
        bool fault = false;
        // From here on faults are gathered rather than returned at once, so the author sees
        // joints, templates, Start and End in a single run.
        for (const LevelFault& f : LevelJoints::check(level)) {
            std::printf("%s:%d: %s\n", file.c_str(), f.line, f.reason.c_str());
            fault = true;
        }
        for (const PieceLine& p : level.pieces)
            if (!ObjectTemplates::has(p.kind)) {
                std::printf("%s:%d: no template for %s\n", file.c_str(), p.line, p.kind.c_str());
                fault = true;
            }
        // Start is known from the build, while End is looked for in the parsed lines.
        if (!built.hasStart) {
            std::printf("%s: no Start piece\n", file.c_str());
            fault = true;
        }
        bool hasEnd = false;
        for (const PieceLine& p : level.pieces) hasEnd = hasEnd || p.kind == "End";
        if (!hasEnd) {
            std::printf("%s: no End piece\n", file.c_str());
            fault = true;
        }
        if (fault) {
            status = 1;
            continue;
        }
        std::printf("%s: %zu pieces\n", file.c_str(), built.pieces.size());
        if (kinds) {
            std::map<std::string, int> count;
            for (const PieceLine& p : level.pieces) ++count[authorKind(p)];
            // count has one entry per kind, so textsUsing grows by 1 per text however often the
            // kind occurs: five ramps in one file count once.
            for (const auto& [k, n] : count) std::printf("  %-26s %d\n", k.c_str(), n), ++textsUsing[k];
        }
    }
    // Over several texts: how many use each kind, the rare ones marked.
    if (kinds && files.size() > 1) {
        // authorKind reports this name of its own, so it is put into the list by hand.
        std::vector<std::string> all{"TileInstable"};
        for (std::string_view k : PieceKinds::allKinds())
            if (k != "Artefatto") all.emplace_back(k);
        // Rarest first, equal counts by name. Looking up a kind no text used adds it with 0, which
        // is how unused kinds get into the ranking.
        std::sort(all.begin(), all.end(), [&](const std::string& a, const std::string& b) {
            return textsUsing[a] != textsUsing[b] ? textsUsing[a] < textsUsing[b] : a < b;
        });
        std::printf("kinds over %zu texts (texts using each):\n", files.size());
        for (const std::string& k : all) {
            const int n = textsUsing[k];
            // With kWellUsed at 3, a count of 0 is marked unused, 1 and 2 under-used, and 3 or
            // more gets no mark.
            std::printf("  %-26s %d%s\n", k.c_str(), n,
                        n == 0          ? "  unused"
                        : n < kWellUsed ? "  under-used"
                                        : "");
        }
    }
    Engine::shutdown();
    return status;
}

// ---- export -------------------------------------------------------------------

int exportLevel(const std::string& file) {
    // Builds the level in a scene and writes the text back from that scene, not from the input.
    // Status is 2 for an unreadable file and 1 for one that does not build.
    auto text = readFile(file);
    if (!text) return usage(("cannot read " + file).c_str());
    startEngine();
    std::string error, out;
    bool ok = true;
    SceneManager::registerScene("Export",
                                [&](Scene& s) { ok = LevelBuilder::buildLevelPieces(s, *text, &error); });
    SceneManager::loadScene("Export");
    Engine::runFrames(1, 0.0);
    // writeSDF reads the live scene, so it has to run before the shutdown.
    if (ok) out = LevelBuilder::writeSDF(SceneManager::activeScene());
    Engine::shutdown();
    if (!ok) {
        // Parsed a second time to list the faults with their line numbers.
        for (const LevelFault& f : LevelText::parse(*text, PieceKinds::Artifact::Piece).faults)
            std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), f.line, f.reason.c_str());
        return 1;
    }
    // Written by length with nothing added, so stdout can be redirected straight into a level
    // file; messages go to stderr.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// ---- shot ---------------------------------------------------------------------

int shot(const std::string& levelArg, const std::string& png, int width, int height, bool plain) {
    // Returns 0 when the picture is written, 1 for a faulty level or failed save, 2 for an unknown
    // level and 3 without a renderer.
    auto source = levelSource(levelArg);
    if (!source) return usage(("no level " + levelArg).c_str());
    const LevelDescription level = LevelText::parse(source->text, PieceKinds::Artifact::Piece);
    // Tested before the engine starts, so this return has nothing to shut down.
    if (!level.ok()) {
        for (const LevelFault& f : level.faults)
            std::fprintf(stderr, "%s:%d: %s\n", source->name.c_str(), f.line, f.reason.c_str());
        return 1;
    }
    // Has to come before the engine and the window, as SDL reads it when its video part starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine::init(EngineConfig{});
    PieceTemplates::registerAll();
    Screen::setSize(width, height);
    Quality::setLevel(3);
    Window::Options o;
    o.width = width, o.height = height, o.hidden = true, o.resizable = false;
    auto window = Window::open(o);
    if (!window) {
        std::fprintf(stderr, "marble-level: no OpenGL 3.3 context for the picture\n");
        Engine::shutdown();
        return 3;
    }
    // The renderer holds on to a window it does not own; window is declared first and so is
    // destroyed last.
    auto renderer = std::make_shared<GLRenderer>(window.get());
    if (!renderer->ok()) {
        std::fprintf(stderr, "marble-level: the renderer did not start\n");
        Engine::shutdown();
        return 3;
    }
    renderer->setPresent(false);
    window->refreshSize();
    Engine::addSubsystem(renderer);
    // Captures the locals of shot by reference, which holds because the scene is loaded and drawn
    // before shot returns.
    SceneManager::registerScene("Shot", [&](Scene& s) {
        BuildOptions bo;
        bo.artifact = PieceKinds::Artifact::Piece;
        bo.lookOnly = true;
        const BuiltLevel built = LevelBuilder::build(s, level, bo);
        // Every piece's tile, seen from above, behind and a little to the left
        // so slopes and walls show, as close as the picture allows.
        std::vector<Vec3> corners;
        // Each piece adds the eight corners of a box around its position, 4.4 wide and deep and
        // from 0.3 below to 1.2 above. The camera is fitted to these points, not to the real
        // meshes.
        for (const PieceLine& p : level.pieces)
            for (float dx : {-2.2f, 2.2f})
                for (float dz : {-2.2f, 2.2f})
                    for (float dy : {-0.3f, 1.2f}) corners.push_back(p.position + Vec3(dx, dy, dz));
        // corners[0] is read next, so a level without pieces gets one point at the origin.
        if (corners.empty()) corners.push_back(Vec3(0));
        Vec3 mn = corners[0], mx = corners[0];
        for (const Vec3& c : corners) mn = glm::min(mn, c), mx = glm::max(mx, c);
        const Vec3 center = (mn + mx) * 0.5f;
        const float aspect = float(width) / float(height);
        const float fov = 35;
        // Half the picture's height at distance 1 from the camera; times aspect it is half the
        // width.
        const float t = std::tan(fov * 0.5f * kDegToRad);
        // The viewing direction, from the camera into the scene: downwards and towards +x and +z.
        const Vec3 dir = glm::normalize(Vec3(0.55f, -0.8f, 0.6f));
        // side and up span the picture plane. dir is not vertical, so the cross product cannot
        // vanish, and up has length 1 because dir and side are perpendicular unit vectors.
        const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
        const Vec3 up = glm::cross(dir, side);
        // Starts at 1, so the camera keeps some distance even when one point is all there is.
        float dist = 1;
        for (const Vec3& c : corners) {
            const Vec3 d = c - center;
            const float depth = glm::dot(d, dir);
            // From distance dist a corner lies at dist + depth and fits sideways while |side| <=
            // (dist + depth) * t * aspect. Solved for dist this is the bound used here; the same
            // goes for up without aspect. At 640x400 t * aspect is about 0.504, so a corner 10 to
            // the side and 2 nearer than the centre needs 10 / 0.504 + 2, about 21.8. The largest
            // need of all corners wins.
            dist = std::max({dist, std::abs(glm::dot(d, side)) / (t * aspect) - depth,
                             std::abs(glm::dot(d, up)) / t - depth});
        }
        // Four per cent of air round the edge: 21.8 becomes about 22.7.
        dist *= 1.04f;
        GameObject* cam = s.createObject("Main Camera");
        cam->setTag("MainCamera");
        Camera* camera = cam->addComponent<Camera>();
        camera->setFieldOfView(fov);
        camera->setAspect(aspect);
        // Grows with the distance, so a large level seen from far off is not cut away at the back.
        camera->setFarClipPlane(dist * 4 + 100);
        cam->setPosition(center - dir * dist);
        cam->lookAt(center, Vec3(0, 1, 0));
        if (plain) {
            // One flat colour: small pictures for the documentation.
            camera->setClearFlags(Camera::ClearFlags::SolidColor);
            camera->setBackgroundColor(Color(0.07f, 0.08f, 0.14f));
        } else {
            s.createObject("Backdrop")->addComponent<Backdrop>();
        }
        GameObject* sun = s.createObject("Sun");
        Light* key = sun->addComponent<Light>(Light::Type::Directional);
        key->setIntensity(1.1f);
        sun->setEulerAngles(Vec3(55, 35, 0));
        Light::setAmbient(s, Color(0.32f, 0.34f, 0.4f));
    });
    SceneManager::loadScene("Shot");
    // The frames have to run before the screenshot, which takes what they drew.
    Engine::runFrames(2, 0.0);
    // Kept in a variable so that the engine is taken down in the same way whether the save worked
    // or not.
    const bool saved = renderer->saveScreenshot(png);
    // The engine lets go of the renderer first, then the last reference here goes, and the window
    // follows when shot returns.
    Engine::removeSubsystem(renderer.get());
    renderer.reset();
    Engine::shutdown();
    if (!saved) {
        std::fprintf(stderr, "marble-level: cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("%s: %s\n", source->name.c_str(), png.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the engine's log out of stderr, where the tool's own messages go.
    Log::setEchoToStderr(false);
    // Comes before the commands, because level numbers and names are looked up below the assets
    // root.
    findAssets(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return usage();
    const std::string cmd = args[0];
    // From here args holds just what follows the command.
    args.erase(args.begin());
    if (cmd == "check") {
        bool kinds = false;
        std::vector<std::string> files;
        for (const auto& a : args) {
            if (a == "--kinds")
                kinds = true;
            else if (a.rfind("--", 0) == 0)
                return usage(("unknown option " + a).c_str());
            else
                files.push_back(a);
        }
        if (files.empty()) return usage("check needs at least one file");
        return check(files, kinds);
    }
    if (cmd == "export") {
        if (args.size() != 1) return usage("export needs one file");
        return exportLevel(args[0]);
    }
    if (cmd == "shot") {
        int w = 640, h = 400;
        bool plain = false;
        std::vector<std::string> rest;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--plain") {
                plain = true;
            } else if (args[i] == "--size" && i + 1 < args.size()) {
                // Needs both numbers and checks them before a window of that size is asked for:
                // "800x600" passes, "800" does not.
                if (std::sscanf(args[++i].c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 4096 ||
                    h > 4096)
                    return usage("--size wants WxH, 16 to 4096 each");
            } else {
                // Whatever is not recognised lands here, a final --size without a value included,
                // and is then judged by the count of two.
                rest.push_back(args[i]);
            }
        }
        if (rest.size() != 2) return usage("shot needs a level and a picture file");
        return shot(rest[0], rest[1], w, h, plain);
    }
    if (cmd == "replay") {
        bool trace = false;
        // 0 means that no --level was given, as levelNumberOf does not return 0 for a real level.
        int as = 0;
        std::vector<std::string> rest;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--trace") {
                trace = true;
            } else if (args[i] == "--level" && i + 1 < args.size()) {
                as = levelNumberOf(args[++i]);
                if (!as) return usage("--level wants a level number, 1 to 100");
            } else {
                rest.push_back(args[i]);
            }
        }
        if (rest.empty() || rest.size() > 2)
            return usage("replay needs a level and, if it is not the level's own, a solution");
        auto source = levelSource(rest[0]);
        if (!source) return usage(("no level " + rest[0]).c_str());
        // An explicit --level beats the number read from the file's name.
        if (as) source->number = as;
        // Without a number there is no recorded solution to look up, so the author has to bring
        // one.
        if (!source->number && rest.size() < 2)
            return usage("a level of your own needs a solution file (and --level N for its gold limit)");
        // A level with neither name nor option to number it runs as level 1.
        return MarbleLevelReplay::run(source->name, source->text, source->number ? source->number : 1,
                                      rest.size() > 1 ? rest[1] : "", trace);
    }
    if (cmd == "kinds") {
        if (!args.empty()) return usage("kinds takes nothing more");
        // The kinds are string_views, which need not end in a zero byte, so the length is passed
        // along with the pointer.
        for (std::string_view k : PieceKinds::allKinds())
            std::printf("%.*s %d\n", int(k.size()), k.data(),
                        PieceKinds::extraFieldCount(PieceKinds::extrasOf(k)));
        return 0;
    }
    if (cmd == "tolerance") {
        // hardware_concurrency may return 0 when the count is unknown; the max makes that one job.
        int jobs = int(std::max(1u, std::thread::hardware_concurrency())), as = 0;
        double drag = 2, degrees = 2;
        std::vector<std::string> rest;
        // Binds args; i goes by reference so that the loop skips the value that was read.
        auto number = [&](size_t& i, double lo, double hi, double& out) {
            return numberAfter(args, i, lo, hi, out);
        };
        for (size_t i = 0; i < args.size(); ++i) {
            double v = 0;
            if (args[i] == "-j" || args[i] == "--jobs") {
                // The value is cut to a whole number, so 2.7 means 2 processes.
                if (!number(i, 1, 512, v)) return usage("-j wants 1 to 512 processes");
                jobs = int(v);
            } else if (args[i] == "--drag") {
                // Reads straight into drag, which is fine because a refused value ends the
                // command.
                if (!number(i, 0.01, 100, drag)) return usage("--drag wants 0.01 to 100");
            } else if (args[i] == "--degrees") {
                if (!number(i, 0.01, 90, degrees)) return usage("--degrees wants 0.01 to 90");
            } else if (args[i] == "--level" && i + 1 < args.size()) {
                as = levelNumberOf(args[++i]);
                if (!as) return usage("--level wants a level number, 1 to 100");
            } else if (args[i].rfind("-", 0) == 0) {
                // Any other argument starting with a dash is refused rather than taken as a file;
                // a final --level without its number ends up here too.
                return usage(("unknown option " + args[i]).c_str());
            } else {
                rest.push_back(args[i]);
            }
        }
        if (rest.empty() || rest.size() > 2)
            return usage("tolerance needs a level and, if it is not the level's own, a solution");
        auto source = levelSource(rest[0]);
        if (!source) return usage(("no level " + rest[0]).c_str());
        if (as) source->number = as;
        if (!source->number && rest.size() < 2) return usage("a level of your own needs a solution file");
        // One number for both the lookup of the solution and the run itself.
        const int n = source->number ? source->number : 1;
        const auto throws = MarbleLevelReplay::loadSolution(source->name, n, rest.size() > 1 ? rest[1] : "");
        // Ends with the status of a bad command line when no throws could be loaded.
        if (!throws) return 2;
        return MarbleLevelSolver::tolerance(source->name, source->text, n, *throws, jobs, float(drag),
                                            float(degrees));
    }
    if (cmd == "solve") {
        // Options not named on the command line keep the defaults of this struct, apart from jobs.
        MarbleLevelSolver::Options so;
        so.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
        int as = 0;
        std::vector<std::string> rest;
        auto number = [&](size_t& i, double lo, double hi, double& out) {
            return numberAfter(args, i, lo, hi, out);
        };
        for (size_t i = 0; i < args.size(); ++i) {
            double v = 0;
            if (args[i] == "--moves") {
                if (!number(i, 1, 40, v)) return usage("--moves wants 1 to 40");
                so.maxMoves = int(v);
            } else if (args[i] == "-j" || args[i] == "--jobs") {
                if (!number(i, 1, 512, v)) return usage("-j wants 1 to 512 processes");
                so.jobs = int(v);
            } else if (args[i] == "--budget") {
                // The upper limit is one week, 604800 seconds.
                if (!number(i, 1, 7 * 24 * 3600, v)) return usage("--budget wants seconds, at least 1");
                so.budget = v;
            } else if (args[i] == "--beam") {
                if (!number(i, 1, 100000, v)) return usage("--beam wants 1 or more rests");
                so.beam = int(v);
            } else if (args[i] == "--level" && i + 1 < args.size()) {
                as = levelNumberOf(args[++i]);
                if (!as) return usage("--level wants a level number, 1 to 100");
            } else if (args[i] == "--refine") {
                // 0 is allowed here, unlike for the other counts, and asks for no refining rounds.
                if (!number(i, 0, 8, v)) return usage("--refine wants 0 to 8 rounds");
                so.refine = int(v);
            } else if (args[i] == "--after" && i + 1 < args.size()) {
                const std::string path = args[++i];
                // Read and parsed while the options are still being gathered, so a bad solution
                // file stops the command before a long search begins.
                auto text = readFile(path);
                if (!text) return usage(("cannot read " + path).c_str());
                std::string error;
                auto throws = SolutionPlayer::parse(*text, &error);
                // The parser's message is put behind the path and a colon, in the style of the
                // other file faults.
                if (!throws) return usage((path + ":" + error).c_str());
                // Copied into the options, since throws ends with this branch.
                so.after = *throws;
            } else if (args[i] == "--grid" && i + 1 < args.size()) {
                const std::string g = args[++i];
                if (g == "auto")
                    so.grid = MarbleLevelSolver::Grid::Auto;
                else if (g == "coarse")
                    so.grid = MarbleLevelSolver::Grid::Coarse;
                else if (g == "fine")
                    so.grid = MarbleLevelSolver::Grid::Fine;
                else
                    return usage("--grid wants auto, coarse or fine");
            } else if (args[i] == "--partial" && i + 1 < args.size()) {
                so.partialFile = args[++i];
            } else if (args[i] == "--quiet") {
                // Progress is on unless this switch turns it off.
                so.progress = false;
            } else if (args[i].rfind("-", 0) == 0) {
                return usage(("unknown option " + args[i]).c_str());
            } else {
                rest.push_back(args[i]);
            }
        }
        // One level per run; a second name is an error rather than being ignored.
        if (rest.size() != 1) return usage("solve needs a level");
        auto source = levelSource(rest[0]);
        if (!source) return usage(("no level " + rest[0]).c_str());
        // As in replay, --level goes before the number found in the name, and 1 stands in when
        // there is neither.
        if (as) source->number = as;
        return MarbleLevelSolver::solve(source->name, source->text, source->number ? source->number : 1, so);
    }
    // Reached when no command matched, since each branch above returns.
    return usage(("unknown command " + cmd).c_str());
}
