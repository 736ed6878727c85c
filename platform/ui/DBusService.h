#pragma once
// The application events on the session bus: bus name org.tesvora.Tesvora,
// object /org/tesvora/Tesvora, interface org.tesvora.Tesvora, with the
// methods HandleEvent and OpenDocuments, and OpenDocumentPaths, which takes
// the documents' names as the file system's bytes (names need not be UTF-8,
// and D-Bus strings must be).

#include "platform/core/FolderItem.h"

#include <QByteArrayList>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace tv {

class DBusService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tesvora.Tesvora")
public:
    static const char* const kService;
    static const char* const kPath;
    static const char* const kInterface;
    // The error a call gets whose documents the program does not take, for
    // it is quitting.
    static const char* const kRefusedError;

    // (event class, event ID, "dict", direct object or nil) → handled.
    using EventHandler
        = std::function<bool(const std::string&, const std::string&, const std::string&, const FolderItem&)>;
    using DocumentHandler = std::function<void(const FolderItem&)>;
    // Whether work from outside is taken now: at once; held, while the quit
    // asks its questions, until it is known whether the program stays; or
    // refused, from the moment a quit is asked.
    enum class Intake { Open, Held, Refused };
    using IntakeState = std::function<Intake()>;

    DBusService(EventHandler events, DocumentHandler documents, IntakeState intake, QObject* parent = nullptr);
    ~DBusService() override;

    // Registers the object and claims the bus name; false without a session
    // bus or when another program holds the name.
    bool claim();

    // The documents held while the quit asked: taken (the program stays) or
    // refused with an error (it quits), each call answered.
    void settleHeld(bool taken);
    size_t heldCalls() const { return held_.size(); }

    // A second start hands its documents (absolute paths, bytes) to the
    // running program, or brings it to the front when it has none.
    enum class HandOff { NoneRunning, HandedOver, Refused };
    // On Refused, why, in Japanese.
    static HandOff handToRunningInstance(const std::vector<std::string>& absolutePaths, std::string* why = nullptr);

public slots:
    Q_SCRIPTABLE bool HandleEvent(
        const QString& eventClass, const QString& eventID, const QString& dict, const QString& directObject);
    Q_SCRIPTABLE void OpenDocuments(const QStringList& paths, const QDBusMessage& message);
    Q_SCRIPTABLE void OpenDocumentPaths(const QByteArrayList& paths, const QDBusMessage& message);

signals:
    // Asked by a second start without documents.
    void raiseRequested();

private:
    struct Delivery {
        std::vector<FolderItem> items;
        QDBusMessage message;
    };
    bool open() const;
    // Answers the call once it is decided whether its documents are taken.
    void takeDocuments(std::vector<FolderItem> items, const QDBusMessage& message);
    void decide(Delivery delivery);
    void refuse(const QDBusMessage& message);

    EventHandler events_;
    DocumentHandler documents_;
    IntakeState intake_;
    std::vector<Delivery> held_;
    bool registered_ = false;
};

// The direct object of an event: an absolute path that exists, else nil.
FolderItem directObjectItem(const QString& path);
// The same for a path given as bytes.
FolderItem documentItem(const std::string& path);

} // namespace tv
