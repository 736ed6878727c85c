#pragma once
// The settings and run-time state of the application object that the menus,
// the windows and the worker of a pass share. Display-free: the application
// object of the window layer derives from it, and the pass works on it alone.

#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Index into fontName and fontSize: 0 dictionary editor, 1 confirmation
// window, 2 candidate palette, 3 trial search palette; 4 is never used.
enum FontSlot {
    FontSlotDictionary = 0,
    FontSlotConfirm = 1,
    FontSlotCandidates = 2,
    FontSlotTrial = 3,
    FontSlotCount = 5
};

// In the order of the dictionary's frame (DictionaryFrame) and of a QRect;
// the preferences file writes Top first, by name.
struct FrameBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class AppState {
public:
    AppState();
    virtual ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Queue of input files for the next or running pass, in order.
    std::deque<FolderItem> dropItem;
    bool isWorking = false;
    int dicMenuNo = 0;
    bool isClip = false;
    std::string prefExtension;
    std::string prefCreator;
    std::string prefSaveType;
    std::string prefSavePlace;
    std::string prefAlarmFile;
    std::string prefAlarmChange;
    std::string prefAlarmType;
    std::string prefDefaultDic;
    // The worker of a pass waits for the user (an answer, a notice closed)
    // on this; setting grepCancel, notifyClose or quitRequested wakes it, as
    // the cancel chord does.
    Wakeup userActed;
    WakingFlag grepCancel{userActed};
    WakingFlag notifyClose{userActed};
    bool manualCancel = false;
    std::string manualRepStr;
    bool isManualRep = false;
    std::string prefFileType;
    std::string prefFileExtension;
    std::string isSaveResult;
    int editFieldNo = 0;
    bool isSelectRep = false;
    std::string prefDicWinPos;
    std::string prefGrepWinPos;
    std::string version;
    std::string editDic;
    std::deque<std::string> dicChangeList;
    std::array<std::string, 10> resentFileList;
    FolderItem openFolderItem;
    std::array<int, FontSlotCount> fontSize{};
    std::array<std::string, FontSlotCount> fontName;
    bool isFastProof = false;
    bool isAutoWorkFrow = false;
    bool isLogging = false;
    // The session asked the program to end while a pass ran: the pass ends
    // wherever it waits (as after a cancel, without its result notice), and
    // the program quits once it has.
    WakingFlag quitRequested{userActed};

    // The version text shown by the about box.
    static const char* versionText();

    // The input filter: whether a file is taken as input, by its type code
    // (prefFileType) or its name's extension (prefFileExtension). Anything
    // that exists but is no regular file (a folder, a pipe, a device) is
    // refused. Never raises; a failure answers false.
    bool fileFilter(const FolderItem& item);
    // Walks a folder depth first and appends every accepted file to
    // dropItem. Each folder is listed once, when the walk enters it, and no
    // folder is entered twice in one walk, so links that loop end.
    void openFolder(const FolderItem& folder);
    // The start step of every starter: the pass is marked as running and its
    // worker is started; it begins when the main side next yields.
    void startProof();
    // Starts the files still queued once the event loop next turns, unless a
    // pass runs then, the queue is empty or the program is quitting: for files
    // that arrived after a pass had looked at its queue for the last time.
    void startQueuedSoon();
    // What starts the worker of a pass; the pass installs it.
    using PassStarter = std::function<void(AppState&)>;
    static void setPassStarter(PassStarter starter);

    // The output-name template expanded with one reading of the clock.
    std::string makeFormatStr(std::string_view format) const;

    // The preferences file "Tesvora Prefs" in the preferences folder.
    FolderItem preferencesFile() const;
    // Reads the preferences file, or sets the defaults when it is missing or
    // cannot be read; places the frame window from its last line.
    void readPreferences();
    // Writes every setting to the preferences file. Never raises: a failure
    // leaves the old file as it was.
    void doPrefSave();
    // The defaults of every setting kept in the file.
    void setDefaultSettings();
    // The thirty lines that doPrefSave writes.
    std::string preferencesContent() const;

    // The frame window's placement, provided by the window layer (none here).
    virtual std::optional<FrameBounds> frameWindowBounds() const { return std::nullopt; }
    virtual void placeFrameWindow(const FrameBounds&) {}

private:
    // The frame line as read, written back where there is no frame window.
    std::string frameLine_;
    // Lives as long as this object: a start posted for later looks at it.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The registered application state (the application object).
AppState& appState();
void registerAppState(AppState* state);

} // namespace tv
