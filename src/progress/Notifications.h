// Notifications: the queue of achievement notifications and the rules that
// fill it when a level starts.
//
// 60 achievements (0..59); achievement c is rewarded by emblem c. A level start
// empties the queue and queues every achievement that is reached and not yet
// granted; the level's notification panel shows them one at a time and grants
// each once it has slid out again, so a notification cut short by leaving the
// level is queued again at the next level start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct notData {
    std::string title;
    std::string description;
    int achievementNum = -1;  // achievement code; -1: a message that grants nothing
};

class Notifications {
public:
    static constexpr int maxNot = 64;
    static constexpr int kTitleText = 338;  // "Achievement Complete!" in the current language
    static inline int inPtr = 0;            // next slot to write
    static inline int outPtr = 0;           // next slot to read
    static inline int total = 0;            // queued records
    static inline std::vector<notData> notArray;
    static inline bool gInitialized = false;

    static void init();                                                // once
    static void reset();                                               // empties the queue
    static void pushNot(std::string tit, std::string desc, int aNum);  // ignored when full
    static int popNot();  // slot of the oldest record, or -1 when empty
    static int notCount() { return total; }
    static int countOnes(std::string_view data);
    // Empties the queue and queues every reached, not yet granted achievement, in rule order.
    static void postNotifications();
    // Whether the rule of achievement `code` holds now (false for 44, which is queued by a fall).
    static bool achievementReached(int code);
    // The record of achievement `code`: title text 338, description text 111 + code.
    static notData recordFor(int code);

    static void resetForTests();
};
