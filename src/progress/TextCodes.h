// TextCodes: the localised text codes of the labels and buttons the screens
// place (LabelLocalizer and button textID). Codes the game's own logic looks
// up (hints, catalogue texts, messages) are named where they are used.
// Every code here is defined in all five language texts.
#pragma once

namespace TextCode {

// Shared buttons.
constexpr int Back = 9, OK = 10, Cancel = 11, Next = 12, Previous = 13, Buy = 35, Use = 333;
constexpr int Loading = 14, Shards = 15, Price = 16, Owned = 45, Equipped = 46;

// Title.
constexpr int Play = 1, Tracks = 2, Base = 3, Scores = 4, Account = 5, Challenge = 6, Quit = 7;
constexpr int Greeting = 8;  // followed by " " + nickname + "!"

// Menu hub.
constexpr int Marbles = 17, Abilities = 18, Emblems = 19, Settings = 20, Credits = 21;

// Level selection and play.
constexpr int LevelSelectionTitle = 23, BestTime = 24, BestMoves = 25, Gold = 26, Silver = 27, Bronze = 28;
constexpr int Moves = 29, TimeLabel = 30, Level = 31, Completed = 32, NotCompleted = 33, Trophies = 34;
constexpr int Exit = 389, Restart = 390, Menu = 391, LevelComplete = 392, NewBestTime = 393,
              NewBestMoves = 394;
constexpr int ArtifactDoubles = 395, Resume = 397;
constexpr int SavedWillUpload = 460;  // the end panel's mark of a result kept for the server

// Marble selection.
constexpr int MarbleSelectionTitle = 36, Speed = 37, Brake = 38, Bounce = 39, NotEnoughShards = 40;

// Abilities.
constexpr int AbilitiesTitle = 41, SlotA = 42, SlotB = 43, EmptySlot = 44, EquipA = 47, EquipB = 49;

// Emblems.
constexpr int EmblemsTitle = 50, Page = 51, Goal = 52, Progress = 53, WearEmblem = 92, SecretGoal = 344;

// Settings.
constexpr int SettingsTitle = 54, GraphicsQuality = 55, PostProcessing = 56, ScreenResolution = 57,
              Music = 58;
constexpr int SoundEffects = 59, Hints = 60, Language = 61, AbilityAKey = 62, AbilityBKey = 63,
              FramesPerSecond = 64;

// Account screens.
constexpr int CreateAccount = 350, Nickname = 351, Password = 352, Email = 353, Login = 354, Logout = 355;
constexpr int ChangePassword = 356, OldPassword = 368, NewPassword = 369, RepeatPassword = 370;
constexpr int MigrateAccount = 371, ShowPassword = 372, Wallet = 373, TemporaryAccount = 374,
              AccountTitle = 398;

// Leaderboards.
constexpr int Leaderboard = 375, RichestPlayers = 376, Position = 377, Player = 378, BestTimes = 379;
constexpr int NoScoresYet = 399, ArtifactRuns = 430;

// Challenge.
constexpr int DailyChallenge = 380, Prize = 381, ChallengeGoal = 382, ChallengeClosed = 383;

// Credits.
constexpr int CreditsTitle = 384, Programming = 385, LevelDesign = 386, MusicAndSounds = 387,
              ThanksForPlaying = 388;

// Achievements.
constexpr int AchievementTitle = 338;

// Title and account screens.
constexpr int QuitQuestion = 400, QuitNote = 401, News = 402, NicknameCharacters = 403,
              NicknameNotAllowed = 404;

// Credits.
constexpr int CreditsTeam = 405, CreditsTracks = 406, CreditsMadeInCode = 407;
// The nickname rule.
constexpr int NicknameBadCharacter = 408, NicknameSpacing = 409, NicknameScripts = 410;

// Every code above, for the checks of the language texts.
constexpr int kAll[] = {
    Back,
    OK,
    Cancel,
    Next,
    Previous,
    Buy,
    Use,
    Loading,
    Shards,
    Price,
    Owned,
    Equipped,
    Play,
    Tracks,
    Base,
    Scores,
    Account,
    Challenge,
    Quit,
    Greeting,
    Marbles,
    Abilities,
    Emblems,
    Settings,
    Credits,
    LevelSelectionTitle,
    BestTime,
    BestMoves,
    Gold,
    Silver,
    Bronze,
    Moves,
    TimeLabel,
    Level,
    Completed,
    NotCompleted,
    Trophies,
    Exit,
    Restart,
    Menu,
    LevelComplete,
    NewBestTime,
    NewBestMoves,
    ArtifactDoubles,
    Resume,
    MarbleSelectionTitle,
    Speed,
    Brake,
    Bounce,
    NotEnoughShards,
    AbilitiesTitle,
    SlotA,
    SlotB,
    EmptySlot,
    EquipA,
    EquipB,
    EmblemsTitle,
    Page,
    Goal,
    Progress,
    WearEmblem,
    SecretGoal,
    SettingsTitle,
    GraphicsQuality,
    PostProcessing,
    ScreenResolution,
    Music,
    SoundEffects,
    Hints,
    Language,
    AbilityAKey,
    AbilityBKey,
    FramesPerSecond,
    CreateAccount,
    Nickname,
    Password,
    Email,
    Login,
    Logout,
    ChangePassword,
    OldPassword,
    NewPassword,
    RepeatPassword,
    MigrateAccount,
    ShowPassword,
    Wallet,
    TemporaryAccount,
    AccountTitle,
    Leaderboard,
    RichestPlayers,
    Position,
    Player,
    BestTimes,
    NoScoresYet,
    ArtifactRuns,
    DailyChallenge,
    Prize,
    ChallengeGoal,
    ChallengeClosed,
    CreditsTitle,
    Programming,
    LevelDesign,
    MusicAndSounds,
    ThanksForPlaying,
    AchievementTitle,
    QuitQuestion,
    QuitNote,
    News,
    NicknameCharacters,
    NicknameNotAllowed,
    CreditsTeam,
    CreditsTracks,
    CreditsMadeInCode,
    NicknameBadCharacter,
    NicknameSpacing,
    NicknameScripts,
    SavedWillUpload,
};

}  // namespace TextCode
