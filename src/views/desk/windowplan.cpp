/*
 * Computes where the windows of a specialist's set first appear, from the specialist's id and the
 * size of the main window. forSpecialist compares the id with six built-in sets and falls back to
 * a general set of mission, activity and chat; each set has exactly one chat window. The
 * right-hand column of several sets comes from rightWidth and rightX. Many heights are chosen so
 * that the window ends 92 above the bottom edge, for example 108 + (H - 200) = H - 92. Nothing is
 * stored, so another size needs a new call.
 */
#include "windowplan.h"

#include <algorithm>

namespace kelvo {

namespace {

// The upper bound is applied last, and a negative wanted width on a narrow window still gives the
// lowest: clampWidth(380, 560, -100) is 380.
double clampWidth(double lowest, double highest, double wanted)
{
    return std::min(highest, std::max(lowest, wanted));
}

// Fills the struct by position, so the arguments must follow the field order of WindowPlacement;
// two swapped doubles would still compile.
WindowPlacement placement(const char *key, QString title, double x, double y, double width, double height,
                          const char *entrance, int delayMs)
{
    return {QString::fromLatin1(key), std::move(title), x, y, width, height, QString::fromLatin1(entrance), delayMs};
}

QString chatTitle(const Specialist &s)
{
    return QStringLiteral("Chat \u00B7 ") + s.name;
}

} // namespace

QVariantMap WindowPlacement::toVariant() const
{
    return {{QStringLiteral("key"), key},       {QStringLiteral("title"), title},
            {QStringLiteral("x"), x},           {QStringLiteral("y"), y},
            {QStringLiteral("width"), width},   {QStringLiteral("height"), height},
            {QStringLiteral("entrance"), entrance}, {QStringLiteral("delay"), delayMs},
            {QStringLiteral("chat"), isChat()}};
}

double WindowPlan::rightWidth(double w)
{
    // The share applies up to a width of about 1516: 1400 gives 434, while 1600 would give 496 and
    // is held at 470.
    return std::min(470.0, 0.31 * w);
}

double WindowPlan::rightX(double w)
{
    return w - rightWidth(w) - 26;
}

QList<WindowPlacement> WindowPlan::forSpecialist(const Specialist &s, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    const double R = rightWidth(W);
    const double XR = rightX(W);
    const QString &id = s.id;
    constexpr double content = -1;

    // A custom specialist whose id equals a built-in one fails the second test here and in the
    // branches below, and so gets the general set.
    if (id == QLatin1String("financien") && !s.custom) {
        // Unclamped, the overview ends at 96 + W - R - 180, which leaves 58 before XR. With W =
        // 1400, 786 is wanted and 620 is used.
        const double M = clampWidth(420, 620, W - R - 180);
        return {placement("overview", QStringLiteral("Finance \u00B7 overview"), 96, 108, M, content, "top", 0),
                placement("revenue", QStringLiteral("Revenue sources"), XR, 108, R, content, "right", 120),
                placement("chat", chatTitle(s), 96, 480, 430, std::max(240.0, H - 572), "left", 60),
                placement("work", QStringLiteral("Work \u00B7 Finance"), XR, 438, R, std::max(220.0, H - 530), "right", 200)};
    }
    if (id == QLatin1String("ops-plumora") && !s.custom) {
        // 434 is the right edge of the status window, 96 + 320, plus a gap of 18. W = 1400 gives
        // 472.
        const double M = clampWidth(380, 540, W - 434 - R - 60);
        return {placement("status", QStringLiteral("Status \u00B7 Plumora"), 96, 108, 320, H - 200, "left", 0),
                placement("systems", QStringLiteral("Systems & sources"), 434, 108, M, 300, "top", 100),
                placement("chat", chatTitle(s), 434, 428, M, std::max(220.0, H - 520), "top", 160),
                placement("today", QStringLiteral("Today \u00B7 Plumora"), XR, 108, R, H - 200, "right", 220)};
    }
    if (id == QLatin1String("ops-quessa") && !s.custom) {
        const double X = std::max(110.0, 0.5 * W - 520);
        return {placement("ops", QStringLiteral("Ops \u00B7 Quessa"), X, 130, 620, content, "top", 0),
                placement("chat", chatTitle(s), W - 486, 130, 460, std::min(520.0, H - 260), "right", 140)};
    }
    if (id == QLatin1String("communicatie") && !s.custom) {
        // W = 1400 gives 440, so the mailroom spans 514 to 954 and stops 60 short of the calendar
        // at 1014.
        const double M = clampWidth(380, 560, W - 960);
        return {placement("chat", chatTitle(s), 96, 108, 400, H - 200, "left", 0),
                placement("mailroom", QStringLiteral("Mailroom"), 514, 108, M, H - 200, "top", 100),
                placement("calendar", QStringLiteral("Calendar"), W - 386, 108, 360, content, "right", 180),
                placement("actions", QStringLiteral("Actions"), W - 386, std::min(400.0, H - 340), 360, content, "right", 240)};
    }
    if (id == QLatin1String("chief-of-staff") && !s.custom) {
        const double M = clampWidth(400, 620, W - 980);
        return {placement("team", QStringLiteral("Team"), 96, 108, 340, H - 200, "left", 0),
                placement("matters", QStringLiteral("What matters now"), 454, 108, M, content, "top", 100),
                placement("chat", chatTitle(s), W - 466, 108, 440, H - 200, "right", 180)};
    }
    if (id == QLatin1String("ochtendbriefing") && !s.custom) {
        const double M = clampWidth(400, 600, W - 980);
        return {placement("chat", chatTitle(s), 96, 108, 420, H - 200, "left", 0),
                placement("briefing", QStringLiteral("Latest briefing"), 534, 108, M, H - 200, "top", 100),
                placement("status", QStringLiteral("Status"), W - 386, 108, 360, content, "right", 160),
                placement("actions", QStringLiteral("Actions"), W - 386, std::min(470.0, H - 300), 360, content, "right", 220)};
    }
    // A specialist the user had the assistant create (and anything without a set of its own).
    const double M = clampWidth(420, 560, W - R - 180);
    return {placement("mission", s.name + QStringLiteral(" \u00B7 mission"), 96, 108, M, content, "top", 0),
            placement("activity", QStringLiteral("Activity"), XR, 108, R, content, "right", 120),
            placement("chat", chatTitle(s), 96, 470, M, std::max(230.0, H - 562), "left", 80)};
}

} // namespace kelvo
