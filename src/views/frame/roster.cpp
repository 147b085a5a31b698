/*
 * Joins a fixed table of specialists with a list fetched from the Bridge and offers the result as
 * a list, a lookup by id and plain records for QML. Only the fetched part, m_custom, ever changes:
 * refreshRoster() replaces it and forget() removes from it, and both then emit rosterChanged().
 * They share a serial number that decides whether a reply may still be stored. Constructing the
 * object fetches nothing; that begins with start(), another refresh or a changed API key.
 */
#include "roster.h"

#include "bridgeclient.h"
#include "settingscontroller.h"

#include <QPointer>
#include <QRegularExpression>

namespace kelvo {

namespace {

Specialist builtin(const char *id, const char *name, double hue, std::optional<Specialist::Palette> palette,
                   const char *desc, bool dim)
{
    return Specialist{QString::fromUtf8(id), QString::fromUtf8(name), hue, std::move(palette), QString::fromUtf8(desc),
                      dim, false};
}

Specialist::Palette pair(const char *light, const char *dark)
{
    return {QString::fromLatin1(light), QString::fromLatin1(dark)};
}

bool isColourCode(const QString &code)
{
    // Accepts "#0af" or "#00aaff", but no colour names and no eight-digit codes with alpha.
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    return hex.match(code).hasMatch();
}

// A palette from the server counts only when it names two colours we can draw; anything
// else falls back to the hue, so a malformed entry still gets an orb.
std::optional<Specialist::Palette> paletteOf(const QStringList &codes)
{
    // The size test must come first, because at() requires a valid index. Codes after the second
    // are ignored.
    if (codes.size() < 2 || !isColourCode(codes.at(0)) || !isColourCode(codes.at(1)))
        return std::nullopt;
    return Specialist::Palette{codes.at(0), codes.at(1)};
}

} // namespace

// Both references are stored, so the bridge and the settings must outlive this object.
Roster::Roster(BridgeClient &bridge, SettingsController &settings, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_settings(settings)
{
    connect(&m_settings, &SettingsController::changed, this, &Roster::settingsChanged);
}

const QList<Specialist> &Roster::builtins()
{
    // Built once on first use, so the returned reference stays valid for the rest of the program.
    // The order here is the display order, and the entries without a palette are the ones marked
    // dim.
    static const QList<Specialist> table{
        builtin("financien", "Finance", 145, pair("#7FE3A7", "#0E2A1A"),
                "Revenue, MRR, goals, and comparisons across all your businesses. Reads Plumora (Telegram Stars); "
                "Quessa and banking later.",
                false),
        builtin("ops-plumora", "Ops \u00B7 Plumora", 200, pair("#9FF0C0", "#0C2416"),
                "Agencies, creators, subscriptions, support tickets, payouts, and security alerts for Plumora.", false),
        builtin("ops-quessa", "Ops \u00B7 Quessa", 280, pair("#8CE8B2", "#0D2818"),
                "User growth, content, CCBill status, and server errors for Quessa.", false),
        builtin("communicatie", "Communications", 35, pair("#6FDC9B", "#0B2114"),
                "Mail triage across all your Google accounts, draft replies, calendar, and your task list.", false),
        builtin("chief-of-staff", "Chief of Staff", 0, pair("#B9F4D1", "#102418"),
                "Decides what matters most right now across all your businesses and guards deadlines.", false),
        builtin("ochtendbriefing", "Briefing", 50, pair("#5FF29E", "#0C4A27"),
                "Every morning at 08:00: status, what awaits you, numbers per business, calendar, and the one thing "
                "for today.",
                false),
        builtin("systeem", "System & Security", 190, std::nullopt,
                "Uptime, backups, expiring keys and domains, Kelvo itself. (phase 2)", true),
        builtin("marketing", "Marketing", 320, std::nullopt, "YouTube, Meta Ads, more later. (phase 2)", true),
        builtin("sales", "Sales & Clients", 90, std::nullopt, "Leads, quotes, custom-build requests. (phase 3)", true),
        builtin("legal", "Legal & Documents", 230, std::nullopt, "Contracts, open legal items, Drive documents. (phase 3)",
                true),
    };
    return table;
}

QList<Specialist> Roster::fromEntries(const QList<SpecialistEntry> &entries)
{
    QList<Specialist> out;
    out.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const SpecialistEntry &e = entries.at(i);
        // The hue follows the position in the reply: 150 for the first entry, 157 for the second,
        // 220 for the eleventh. An entry's hue therefore shifts when a later reply no longer lists
        // one before it.
        out.append(Specialist{e.id, e.name, 150.0 + 7.0 * double(i), paletteOf(e.palette), e.desc, false, true});
    }
    return out;
}

QList<Specialist> Roster::roster() const
{
    return builtins() + m_custom;
}

std::optional<Specialist> Roster::findSpecialist(const QString &id) const
{
    // The built-in table is searched first, so it wins if a fetched entry has the same id. The
    // result is a copy and survives a later replacement of m_custom.
    for (const auto *part : {&builtins(), &m_custom}) {
        for (const Specialist &s : *part) {
            if (s.id == id)
                return s;
        }
    }
    return std::nullopt;
}

QVariantList Roster::worldEntries() const
{
    QVariantList entries;
    for (const Specialist &s : roster()) {
        const auto [light, dark] = s.orbColours();
        entries.append(QVariantMap{{QStringLiteral("id"), s.id},
                                   {QStringLiteral("name"), s.name},
                                   {QStringLiteral("dim"), s.dim},
                                   {QStringLiteral("colourA"), light},
                                   {QStringLiteral("colourB"), dark}});
    }
    return entries;
}

QCoro::Task<> Roster::refreshRoster()
{
    if (m_settings.apiKey().isEmpty())
        co_return;
    // The object may be destroyed while the reply is awaited, so a guarded pointer is kept in the
    // coroutine.
    const QPointer<Roster> self(this);
    const quint64 serial = ++m_fetchSerial;
    const auto reply = co_await m_bridge.listSpecialists();
    // The pointer is tested first, since reading m_fetchSerial needs a living object. If fetch 1
    // answers after fetch 2 has started, it finds the serial at 2 and drops its reply, even if
    // fetch 2 later fails.
    if (!self || serial != m_fetchSerial || !reply.ok())
        co_return;
    m_custom = fromEntries(reply.value());
    emit rosterChanged();
}

void Roster::forget(const QString &id)
{
    // Only m_custom is searched, so the id of a built-in specialist removes nothing and emits no
    // signal.
    const auto removed = m_custom.removeIf([&id](const Specialist &s) { return s.id == id; });
    if (removed == 0)
        return;
    ++m_fetchSerial; // a fetch already under way may still list it
    emit rosterChanged();
}

void Roster::settingsChanged(const Settings &before, const Settings &after)
{
    // Changes to other settings do not affect the list, so they cause no fetch.
    if (before.apiKey != after.apiKey)
        refresh();
}

} // namespace kelvo
