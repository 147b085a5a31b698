#pragma once

// Where this process's memory lies, from the kernel's list of its mappings
// (/proc/self/smaps) and the allocator's own account: proportional (PSS) and private
// (Private_Clean + Private_Dirty) kilobytes by kind of mapping.

#include <QFile>
#include <QList>
#include <QString>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

namespace membench {

struct Mapping {
    quint64 start = 0, end = 0;
    QByteArray perms, path;
    double pss = 0, privateKb = 0;
    // Memory of the process's own making (heaps, stacks, anonymous blocks), as opposed
    // to pages of files that other processes may share.
    [[nodiscard]] bool anonymous() const { return path.isEmpty() || path == "[heap]" || path == "[stack]"; }
};

inline QList<Mapping> readMappings()
{
    QList<Mapping> mappings;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        const int space = line.indexOf(' ');
        // A header line starts with the address range: "7f..-7f.. rw-p 00000000 00:00 0  [path]".
        if (space > 0 && (colon < 0 || colon > space) && line.left(space).contains('-')) {
            Mapping m;
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QList<QByteArray> range = fields.value(0).split('-');
            m.start = range.value(0).toULongLong(nullptr, 16);
            m.end = range.value(1).toULongLong(nullptr, 16);
            m.perms = fields.value(1);
            m.path = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray();
            mappings.append(m);
            continue;
        }
        if (mappings.isEmpty() || colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const double kb = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble();
        Mapping &m = mappings.last();
        if (key == "Pss")
            m.pss += kb;
        else if (key == "Private_Clean" || key == "Private_Dirty")
            m.privateKb += kb;
    }
    return mappings;
}

// The kind of one mapping. Anonymous memory is told apart by its shape: a thread's malloc
// arena is a 64 MB-aligned reservation whose used part is read-write; a thread's stack
// lies right above its guard page; executable anonymous memory is generated code (the
// software rasteriser's compiled shaders, the QML engine's compiled functions).
inline std::string kindOf(const QList<Mapping> &all, qsizetype i)
{
    const Mapping &m = all[i];
    constexpr quint64 kArenaSize = 64ull << 20;
    if (m.path == "[heap]")
        return "heap: main arena";
    if (m.path == "[stack]")
        return "stacks";
    if (m.path.startsWith("[v"))
        return "kernel (vdso, vvar)";
    if (m.path.startsWith("/SYSV") || m.path.startsWith("/dev/shm") || m.path.startsWith("/memfd"))
        return "shared memory (window surfaces)";
    if (m.path.isEmpty()) {
        if (m.perms.contains('x'))
            return "generated code (anonymous, executable)";
        if (m.perms.startsWith("---"))
            return "reserved, untouched";
        if ((m.start % kArenaSize) == 0 && i + 1 < all.size() && all[i + 1].path.isEmpty()
            && all[i + 1].perms.startsWith("---") && all[i + 1].start == m.end && all[i + 1].end - m.start == kArenaSize)
            return "heap: thread arenas";
        if ((m.start % kArenaSize) == 0 && m.end - m.start == kArenaSize)
            return "heap: thread arenas";
        if (i > 0 && all[i - 1].end == m.start && all[i - 1].path.isEmpty() && all[i - 1].perms.startsWith("---")
            && all[i - 1].end - all[i - 1].start <= 64 * 1024)
            return "stacks";
        return "anonymous (large blocks, textures, script heap)";
    }
    const bool library = m.path.contains(".so");
    if (!library)
        return "other files (fonts, caches)";
    if (m.path.contains("libLLVM"))
        return "library: LLVM";
    if (m.path.contains("dri/") || m.path.contains("libgallium") || m.path.contains("libGL") || m.path.contains("libglapi"))
        return "library: Mesa, GL";
    if (m.path.contains("libQt6"))
        return "library: Qt";
    if (m.path.contains("libkelvo") || m.path.contains("/build"))
        return "library: ours";
    return "library: other";
}

struct Totals {
    double pss = 0, privateKb = 0, anonymousKb = 0;
};

/// PSS and private memory by kind, in kB.
inline std::map<std::string, Totals> breakdown()
{
    const QList<Mapping> all = readMappings();
    std::map<std::string, Totals> kinds;
    for (qsizetype i = 0; i < all.size(); ++i) {
        Totals &t = kinds[kindOf(all, i)];
        t.pss += all[i].pss;
        t.privateKb += all[i].privateKb;
    }
    return kinds;
}

inline Totals total()
{
    Totals sum;
    for (const Mapping &m : readMappings()) {
        sum.pss += m.pss;
        sum.privateKb += m.privateKb;
        if (m.anonymous())
            sum.anonymousKb += m.pss;
    }
    return sum;
}

/// Prints the breakdown and the allocator's figures.
inline void printBreakdown()
{
    const auto kinds = breakdown();
    Totals sum;
    std::printf("%-48s %9s %9s\n", "memory by kind", "PSS MB", "priv MB");
    for (const auto &[kind, t] : kinds) {
        std::printf("%-48s %9.1f %9.1f\n", kind.c_str(), t.pss / 1024, t.privateKb / 1024);
        sum.pss += t.pss;
        sum.privateKb += t.privateKb;
    }
    std::printf("%-48s %9.1f %9.1f\n", "total", sum.pss / 1024, sum.privateKb / 1024);
    const struct mallinfo2 info = mallinfo2();
    std::printf("malloc: %.1f MB in use, %.1f MB free in the arenas, %.1f MB in %zu blocks of their own\n",
                double(info.uordblks) / 1048576, double(info.fordblks) / 1048576, double(info.hblkhd) / 1048576,
                info.hblks);
    // The number of arenas, from the allocator's report.
    char *text = nullptr;
    size_t size = 0;
    if (FILE *stream = open_memstream(&text, &size)) {
        malloc_info(0, stream);
        std::fclose(stream);
        const QByteArray xml(text, qsizetype(size));
        std::free(text);
        std::printf("malloc: %lld arenas\n", static_cast<long long>(xml.count("<heap nr=")));
    }
}

} // namespace membench
