// The application's real window, built by the application root against the development
// Bridge, seen through the accessibility interfaces that a screen reader uses: on every
// screen, each element that can be clicked, typed into or toggled has a name and a role.
#include "approot.h"
#include "appdescription.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "framestate.h"
#include "runstream.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "qmlmodules.h"

using namespace kelvo;

namespace {

// Roles of elements that act when used; each needs a name to be told apart.
bool actsWhenUsed(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Reads whether a signal has receivers, which QObject keeps protected. A pointer to the
// member formed inside a subclass is a plain pointer to QObject's member, so it can be
// called on any object without pretending the object is of this subclass.
struct SignalPeek : QObject {
    static bool connected(QObject *object, const char *signature)
    {
        const int index = object->metaObject()->indexOfSignal(signature);
        if (index < 0)
            return false;
        constexpr auto isConnected = &SignalPeek::isSignalConnected;
        return (object->*isConnected)(object->metaObject()->method(index));
    }
};

bool shown(const QQuickItem *item)
{
    return item->isVisible() && item->isEnabled() && item->opacity() > 0.01 && item->width() > 0 && item->height() > 0;
}

QObject *accessibleAttached(QObject *item)
{
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

bool ignoredByAccessibility(QQuickItem *item)
{
    const QObject *attached = accessibleAttached(item);
    return attached && attached->property("ignored").toBool();
}

// What a pointer can use: a mouse area that answers clicks or presses, an item with a tap
// handler, a text field that takes typing, and Qt Quick Controls' buttons and inputs.
bool takesInput(QQuickItem *item)
{
    if (item->inherits("QQuickMouseArea")) {
        if (item->property("acceptedButtons").toInt() == 0)
            return false;
        for (const char *signal : {"clicked(QQuickMouseEvent*)", "pressed(QQuickMouseEvent*)",
                                   "released(QQuickMouseEvent*)", "doubleClicked(QQuickMouseEvent*)",
                                   "pressAndHold(QQuickMouseEvent*)"})
            if (SignalPeek::connected(item, signal))
                return true;
        return false;
    }
    for (QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return !item->property("readOnly").toBool();
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider");
}

QString describe(QQuickItem *item)
{
    QStringList path;
    for (QQuickItem *at = item; at && path.size() < 6; at = at->parentItem()) {
        QString step = QString::fromLatin1(at->metaObject()->className()).section(u'_', 0, 0);
        if (!at->objectName().isEmpty())
            step += u'"' + at->objectName() + u'"';
        path.prepend(step);
    }
    return path.join(QStringLiteral(" > "));
}

// The element a screen reader presents for an input: the item itself, or the button it
// fills (a mouse area inside a drawn button), at most two levels up.
QAccessibleInterface *presentedAs(QQuickItem *item)
{
    QQuickItem *at = item;
    for (int level = 0; at && level < 3; ++level, at = at->parentItem()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(at);
        if (face && actsWhenUsed(face->role()))
            return face;
    }
    return nullptr;
}

void collectUnnamed(QQuickItem *item, QStringList &problems)
{
    if (!shown(item) || ignoredByAccessibility(item))
        return;
    if (takesInput(item)) {
        QAccessibleInterface *face = presentedAs(item);
        if (!face)
            problems << describe(item) + QStringLiteral(": no accessible role");
        else if (face->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(item) + QStringLiteral(": no accessible name");
    }
    for (QQuickItem *child : item->childItems())
        collectUnnamed(child, problems);
}

// The accessibility tree as a screen reader walks it.
void collectUnnamedInTree(QAccessibleInterface *face, QStringList &problems, int depth = 0)
{
    if (!face || depth > 64)
        return;
    if (actsWhenUsed(face->role()) && !face->state().invisible && face->text(QAccessible::Name).trimmed().isEmpty()) {
        auto *item = qobject_cast<QQuickItem *>(face->object());
        problems << (item ? describe(item) : QStringLiteral("?")) + QStringLiteral(": unnamed in the accessibility tree");
    }
    for (int i = 0; i < face->childCount(); ++i)
        collectUnnamedInTree(face->child(i), problems, depth + 1);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("a11y-key"), {}}};
    std::unique_ptr<AppRoot> m_root;
    QQuickWindow *m_window = nullptr;

    template <typename T>
    T *windowObject(const char *name)
    {
        return m_window->property(name).value<T *>();
    }

    QString focusName() const
    {
        QAccessibleInterface *face = m_window->activeFocusItem()
            ? QAccessible::queryAccessibleInterface(m_window->activeFocusItem()) : nullptr;
        return face ? face->text(QAccessible::Name) : QStringLiteral("(nothing named)");
    }

    QStringList unnamedOnScreen()
    {
        QStringList problems;
        collectUnnamed(m_window->contentItem(), problems);
        collectUnnamedInTree(QAccessible::queryAccessibleInterface(m_window), problems);
        problems.removeDuplicates();
        return problems;
    }

    // A screen loads what it shows from the Bridge and animates in: it is ready when the
    // number of items shown has stayed the same for half a second.
    void waitUntilStill()
    {
        int last = -1;
        int sameFor = 0;
        QElapsedTimer clock;
        clock.start();
        while (sameFor < 5 && clock.elapsed() < 10000) {
            QTest::qWait(100);
            const int now = countShown(m_window->contentItem());
            sameFor = now == last ? sameFor + 1 : 0;
            last = now;
        }
    }

    static int countShown(QQuickItem *item)
    {
        if (!shown(item))
            return 0;
        int n = 1;
        for (QQuickItem *child : item->childItems())
            n += countShown(child);
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // As when a screen reader runs: the controls then present themselves from the start.
        QAccessible::setActive(true);
        m_root = std::make_unique<AppRoot>(describeApplication());
        m_root->start();
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(w))
                m_window = quick;
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void connectionDialog()
    {
        auto *frame = windowObject<FrameState>("frame");
        QVERIFY(frame->connectionDialogOpen());
        waitUntilStill();
        const QStringList problems = unnamedOnScreen();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // With the keyboard alone: the sheet opens with the first field, Tab walks it in
        // reading order, Escape closes it.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QStringList visited{focusName()};
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, (QStringList{"Core address", "Bridge address (empty = same machine, port 8643)", "API key",
                                       "Your name", "Assistant name", "Speak replies out loud",
                                       visited.value(6), "Close", "Save & connect"}));
        QVERIFY(visited.value(6).startsWith("Always listen for"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!frame->connectionDialogOpen());

        // Connect to the development Bridge, so that the screens after this one show data.
        auto *settings = m_window->property("settings").value<QObject *>();
        settings->setProperty("bridgeUrl", m_bridge.baseUrl());
        settings->setProperty("apiKey", m_bridge.key());
        QSignalSpy saved(settings, SIGNAL(saved()));
        QMetaObject::invokeMethod(settings, "save");
        // The key goes to the keyring in the background; a write still pending when the
        // test ends would be reported as a leak.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(windowObject<ConversationController>("conversation")->connected(), 10000);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"world", "chat", "approval", "team", "operator", "sources", "inbox", "work",
                                   "knowledge", "settings", "specialist", "onboarding", "customSource"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    void screens()
    {
        QFETCH(QString, screen);
        auto *frame = windowObject<FrameState>("frame");
        auto *conversation = windowObject<ConversationController>("conversation");
        frame->showWorld();
        conversation->escape();
        frame->setOnboardingShowing(false);
        frame->setAddSourceOpen(false);

        if (screen == u"chat") {
            conversation->openChat();
        } else if (screen == u"approval") {
            conversation->openChat();
            conversation->takeMissionApproval(ApprovalRequest{QStringLiteral("run-a"), QStringLiteral("q1"),
                                                              QStringLiteral("Publish the post?"), QJsonValue::Undefined,
                                                              {QStringLiteral("once"), QStringLiteral("always"),
                                                               QStringLiteral("deny")}});
        } else if (screen == u"specialist") {
            frame->focusSpecialist(QStringLiteral("financien"));
        } else if (screen == u"onboarding") {
            frame->setOnboardingShowing(true);
        } else if (screen == u"customSource") {
            frame->setAddSourceOpen(true);
        } else if (screen != u"world") {
            frame->toggleView(screen);
            QTRY_COMPARE(frame->openView(), screen);
        }
        waitUntilStill();
        const QStringList problems = unnamedOnScreen();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Every plane opens from the rail with Tab and Enter and closes with Escape; the chat
    // opens with Ctrl+K, sends with Enter and closes with Escape.
    void keyboardAlone_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::newRow("team") << "team" << "Team";
        QTest::newRow("operator") << "operator" << "Operator";
        QTest::newRow("work") << "work" << "Work";
        QTest::newRow("sources") << "sources" << "Sources";
        QTest::newRow("knowledge") << "knowledge" << "Knowledge";
        QTest::newRow("inbox") << "inbox" << "Inbox";
        QTest::newRow("settings") << "settings" << "Settings";
    }
    void keyboardAlone()
    {
        QFETCH(QString, view);
        QFETCH(QString, title);
        auto *frame = windowObject<FrameState>("frame");
        auto *conversation = windowObject<ConversationController>("conversation");
        frame->showWorld();
        conversation->escape();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->contentItem()->forceActiveFocus();

        QStringList visited;
        for (int i = 0; i < 60 && focusName() != title; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            visited << focusName();
        }
        QVERIFY2(focusName() == title, qPrintable(visited.join(QStringLiteral(" | "))));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(frame->openView(), view);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(frame->openView(), QString());
    }

    void chatByKeyboard()
    {
        auto *conversation = windowObject<ConversationController>("conversation");
        windowObject<FrameState>("frame")->showWorld();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        const qsizetype before = conversation->messages().size();
        QTest::keyClick(m_window, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(conversation->chatOpen());
        QTRY_COMPARE(focusName(), "Message to " + conversation->assistantName());
        for (const char c : QByteArrayLiteral("hello"))
            QTest::keyClick(m_window, c);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(conversation->messages().size() > before);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!conversation->chatOpen());
    }

    void cleanupTestCase()
    {
        m_root.reset();
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
