#include "platform/ui/DBusService.h"

#include "platform/core/Dispatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFile>
#include <QTimer>

#include <limits>

namespace tv {

const char* const DBusService::kService = "org.tesvora.Tesvora";
const char* const DBusService::kPath = "/org/tesvora/Tesvora";
const char* const DBusService::kInterface = "org.tesvora.Tesvora";
const char* const DBusService::kRefusedError = "org.tesvora.Tesvora.Error.Quitting";

namespace {

const char* const kRefusedText = "Tesvora は終了するところのため、書類を受け取れません。";

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QByteArrayList>();
        return true;
    }();
    (void)registered;
}

} // namespace

FolderItem documentItem(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return {};
    FolderItem item = FolderItem::fromPath(path);
    if (!item || !item.Exists())
        return {};
    return item;
}

FolderItem directObjectItem(const QString& path)
{
    return documentItem(QFile::encodeName(path).toStdString());
}

DBusService::DBusService(EventHandler events, DocumentHandler documents, IntakeState intake, QObject* parent)
    : QObject(parent), events_(std::move(events)), documents_(std::move(documents)), intake_(std::move(intake))
{
    registerTypes();
}

DBusService::~DBusService()
{
    // Calls still held are answered: the program goes.
    for (const Delivery& d : held_)
        refuse(d.message);
    held_.clear();
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kPath));
        bus.unregisterService(QString::fromLatin1(kService));
    }
}

bool DBusService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    registered_ = true;
    if (!bus.registerService(QString::fromLatin1(kService))) {
        bus.unregisterObject(QString::fromLatin1(kPath));
        registered_ = false;
        return false;
    }
    return true;
}

bool DBusService::open() const
{
    return !intake_ || intake_() == Intake::Open;
}

bool DBusService::HandleEvent(
    const QString& eventClass, const QString& eventID, const QString& dict, const QString& directObject)
{
    // An event that has begun to quit the program, or comes while it asks
    // before quitting, is answered false.
    if (!open())
        return false;
    std::string cls = eventClass.toStdString();
    std::string id = eventID.toStdString();
    std::string dictName = dict.toStdString();
    FolderItem item = directObjectItem(directObject);
    // "prof" is always answered true; its walk may be long, so the sender is
    // answered first and the event handled on the next turn.
    if (id == "prof" && cls == "Tv9x") {
        QTimer::singleShot(0, this, [this, cls, id, dictName, item] {
            guarded([&] {
                if (open())
                    events_(cls, id, dictName, item);
            });
        });
        return true;
    }
    bool handled = false;
    guarded([&] { handled = events_(cls, id, dictName, item); });
    return handled;
}

void DBusService::OpenDocuments(const QStringList& paths, const QDBusMessage& message)
{
    std::vector<FolderItem> items;
    for (const QString& p : paths)
        if (FolderItem item = directObjectItem(p))
            items.push_back(item);
    takeDocuments(std::move(items), message);
}

void DBusService::OpenDocumentPaths(const QByteArrayList& paths, const QDBusMessage& message)
{
    std::vector<FolderItem> items;
    for (const QByteArray& p : paths)
        if (FolderItem item = documentItem(p.toStdString()))
            items.push_back(item);
    takeDocuments(std::move(items), message);
}

void DBusService::takeDocuments(std::vector<FolderItem> items, const QDBusMessage& message)
{
    // Answered once it is known whether the documents are taken: on the next
    // turn, as their handling, or when a quit that holds them is decided.
    message.setDelayedReply(true);
    Delivery delivery{std::move(items), message};
    QTimer::singleShot(0, this, [this, delivery] { decide(delivery); });
}

void DBusService::decide(Delivery delivery)
{
    const Intake intake = intake_ ? intake_() : Intake::Open;
    if (intake == Intake::Held) {
        held_.push_back(std::move(delivery));
        return;
    }
    if (intake == Intake::Refused) {
        refuse(delivery.message);
        return;
    }
    QDBusConnection::sessionBus().send(delivery.message.createReply());
    if (delivery.items.empty()) {
        emit raiseRequested();
        return;
    }
    // Each document in an event of its own, in order.
    for (const FolderItem& item : delivery.items)
        guarded([&] { documents_(item); });
}

void DBusService::refuse(const QDBusMessage& message)
{
    QDBusConnection::sessionBus().send(
        message.createErrorReply(QString::fromLatin1(kRefusedError), QString::fromUtf8(kRefusedText)));
}

void DBusService::settleHeld(bool taken)
{
    std::vector<Delivery> held = std::move(held_);
    held_.clear();
    for (Delivery& d : held) {
        if (!taken) {
            refuse(d.message);
            continue;
        }
        // Taken once the quit's own turn is over, each call as it would
        // have been.
        QTimer::singleShot(0, this, [this, d] { decide(d); });
    }
}

DBusService::HandOff DBusService::handToRunningInstance(const std::vector<std::string>& absolutePaths, std::string* why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return HandOff::NoneRunning;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kService)))
        return HandOff::NoneRunning;
    registerTypes();
    QByteArrayList paths;
    for (const std::string& p : absolutePaths)
        paths << QByteArray::fromStdString(p);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("OpenDocumentPaths"));
    call << QVariant::fromValue(paths);
    // The running program answers at once, unless it is asking before it
    // quits: then the answer waits for the person's.
    const QDBusMessage reply = bus.call(call, QDBus::Block, std::numeric_limits<int>::max());
    if (reply.type() != QDBusMessage::ErrorMessage)
        return HandOff::HandedOver;
    if (reply.errorName() == QString::fromLatin1(kRefusedError)) {
        if (why)
            *why = reply.errorMessage().toStdString();
        return HandOff::Refused;
    }
    // A program that went away meanwhile leaves the place to this one.
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kService)))
        return HandOff::NoneRunning;
    if (why)
        *why = "起動中の Tesvora が応答しませんでした。";
    return HandOff::Refused;
}

} // namespace tv
