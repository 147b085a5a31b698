/*
 * Maps a catalog name to its tile colour, letter and category, using one table grouped by
 * category. The first lookup flattens that table into a hash kept for the rest of the run, and the
 * category list is built from the same table, so a category added there reaches both. The featured
 * order is a separate array, tied to the table only by the spelling of its names. Names are
 * matched exactly, including case.
 */
#include "brandtable.h"

#include <QHash>

namespace kelvo::brands {

namespace {

struct Row {
    const char *name;
    const char *colour;
    const char *letter; // UTF-8: some brands draw a glyph
};

struct Category {
    const char *name;
    // The list only points at its rows. They last as long as kTable does because they are written
    // directly in its initialiser.
    std::initializer_list<Row> rows;
};

const Category kTable[] = {
    {"Payments", {{"stripe", "#635BFF", "S"}, {"paypal", "#0070E0", "P"}, {"square", "#8b94a5", "\u25A2"},
                  {"plaid", "#7d8794", "P"}}},
    {"Productivity",
     {{"notion", "#8b94a5", "N"}, {"atlassian", "#2f7de1", "A"}, {"dropbox", "#0061FF", "D"},
      {"todoist", "#E44332", "T"}, {"clickup", "#7B68EE", "C"}, {"airtable", "#FCB400", "A"},
      {"monday", "#FF3D57", "M"}, {"asana", "#F06A6A", "A"}, {"calendly", "#006BFF", "C"},
      {"fireflies", "#F0648C", "F"}, {"craft", "#F0A9C4", "C"}}},
    {"Dev & Infra",
     {{"linear", "#5E6AD2", "L"}, {"sentry", "#8A7BD8", "S"}, {"supabase", "#3ECF8E", "S"},
      {"vercel", "#9aa3b2", "\u25B2"}, {"cloudflare", "#F6821F", "C"}, {"railway", "#8B5CF6", "R"},
      {"neon", "#00E599", "N"}, {"netlify", "#00C7B7", "N"}, {"gitlab", "#FC6D26", "G"},
      {"postman", "#FF6C37", "P"}, {"semgrep", "#2ACFA6", "S"}, {"buildkite", "#30F2A2", "B"},
      {"circleci", "#9aa3b2", "C"}, {"prisma-postgres", "#5A67D8", "P"}, {"motherduck", "#F5C542", "M"},
      {"globalping", "#7C9EF0", "G"}}},
    {"Analytics",
     {{"datadog", "#966be0", "D"}, {"mixpanel", "#7856FF", "M"}, {"grafana", "#F46800", "G"},
      {"amplitude", "#1E61F0", "A"}, {"betterstack", "#2E8A62", "B"}, {"twelve-data", "#2E8A62", "T"}}},
    {"Design",
     {{"figma", "#F24E1E", "F"}, {"canva", "#00C4CC", "C"}, {"miro", "#F5C542", "M"}, {"webflow", "#4353FF", "W"},
      {"gamma", "#9D6BFF", "G"}, {"wordpress-com", "#21759B", "W"}}},
    {"CRM", {{"intercom", "#1F8DED", "I"}, {"attio", "#5D6DFF", "A"}, {"close", "#1463FF", "C"},
             {"klaviyo", "#8b94a5", "K"}}},
    {"AI",
     {{"context7", "#6FCBDD", "C"}, {"wolfram", "#DD1100", "W"}, {"hugging_face", "#F0A93B", "H"},
      {"deepwiki", "#7C9EF0", "D"}, {"aws-knowledge", "#FF9900", "A"}, {"microsoft-learn", "#00A4EF", "M"}}},
};

// Position is rank: "stripe" gets 1 and "airtable" 15. Keep the list shorter than kUnranked, or
// its last names would tie with unfeatured ones.
const char *const kFeatured[] = {"stripe",     "notion",    "linear",  "figma", "sentry",
                                 "supabase",   "railway",   "vercel",  "cloudflare", "atlassian",
                                 "dropbox",    "canva",     "todoist", "clickup",    "airtable"};

const QHash<QString, Brand> &table()
{
    static const QHash<QString, Brand> byName = [] {
        QHash<QString, Brand> h;
        for (const Category &c : kTable) {
            // Inserting replaces, so a name listed twice takes the brand of its last row. Only the
            // letter is decoded as UTF-8; the other texts must stay within Latin-1.
            for (const Row &r : c.rows)
                h.insert(QString::fromLatin1(r.name),
                         Brand{QString::fromLatin1(r.colour), QString::fromUtf8(r.letter), QString::fromLatin1(c.name)});
        }
        return h;
    }();
    return byName;
}

} // namespace

const QStringList &categories()
{
    static const QStringList list = [] {
        QStringList l;
        for (const Category &c : kTable)
            l.append(QString::fromLatin1(c.name));
        // No row carries this category, yet brandOf returns it for unknown names, so the drop-down
        // needs it added by hand.
        l.append(kOtherCategory);
        return l;
    }();
    return list;
}

Brand brandOf(const QString &name)
{
    const auto found = table().constFind(name);
    if (found != table().constEnd())
        return *found;
    // An empty name gives an empty letter.
    return Brand{kFallbackColour, name.left(1).toUpper(), kOtherCategory};
}

int featuredRank(const QString &name)
{
    for (int i = 0; i < int(std::size(kFeatured)); ++i) {
        if (name == QLatin1String(kFeatured[i]))
            return i + 1;
    }
    return kUnranked;
}

} // namespace kelvo::brands
