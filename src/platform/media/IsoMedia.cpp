#include "platform/media/IsoMedia.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrel::IsoMedia {

namespace {

constexpr std::uint32_t fourcc(std::string_view name) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();

// Boxes looked at, at most: a file made of millions of empty boxes costs a bounded walk and is
// taken as unbounded.
constexpr std::uint64_t maxBoxes = 1u << 20;

class File {
public:
    explicit File(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0)
            m_size = static_cast<std::uint64_t>(st.st_size);
    }
    ~File() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }

    // Exactly `count` bytes at `offset`, else false.
    bool read(std::uint64_t offset, void* out, std::size_t count) const {
        auto* bytes = static_cast<unsigned char*>(out);
        while (count > 0) {
            if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
                return false;
            const ssize_t got = ::pread(m_fd, bytes, count, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

struct Box {
    std::uint32_t type = 0;
    std::uint64_t payload = 0; // offset of the box's contents
    std::uint64_t end = 0;     // offset just past the box, within its parent
};

// The box at `at` inside a parent ending at `limit`; a size past the parent is cut to it, as the
// demuxer does. No value when no whole header fits.
std::optional<Box> boxAt(const File& file, std::uint64_t at, std::uint64_t limit) {
    unsigned char header[16];
    if (limit < at || limit - at < 8 || !file.read(at, header, 8))
        return std::nullopt;
    std::uint64_t size = be32(header);
    Box box{be32(header + 4), at + 8, 0};
    if (size == 1) {
        if (limit - at < 16 || !file.read(at + 8, header + 8, 8))
            return std::nullopt;
        size = std::uint64_t(be32(header + 8)) << 32 | be32(header + 12);
        box.payload = at + 16;
        if (size < 16)
            return std::nullopt;
    } else if (size == 0) {
        size = limit - at;
    } else if (size < 8) {
        return std::nullopt;
    }
    box.end = size > limit - at ? limit : at + size;
    return box;
}

// What one track's sample table says.
struct Track {
    std::uint32_t handler = 0;
    std::uint64_t samples = 0;      // stsz/stz2 sample count
    std::uint32_t constantSize = 0; // stsz sample size when every sample has it
    std::uint64_t chunks = 0;       // stco/co64 entries
    std::uint32_t timeEntries = 0;  // stts entries
    std::uint32_t firstDelta = 0;   // the first stts entry's sample duration

    // Uncompressed sound whose time table says so is indexed by chunk, in pieces of 1024 bytes;
    // every other track one entry per sample.
    std::uint64_t entries() const {
        if (handler == fourcc("soun") && constantSize > 0 && timeEntries == 1 && firstDelta == 1)
            return chunks + samples / 1024 * constantSize + samples % 1024 * constantSize / 1024;
        return samples;
    }
};

class Walk {
public:
    explicit Walk(const File& file) : m_file(file) {}

    // Every top-level box; the entries counted, or unbounded.
    std::uint64_t run() {
        std::uint64_t at = 0;
        while (m_total != unbounded) {
            const std::optional<Box> box = next(at, m_file.size());
            if (!box)
                break;
            if (box->type == fourcc("moov")) {
                m_found = true;
                children(*box, [&](const Box& child) { movieBox(child); });
            } else if (box->type == fourcc("moof")) {
                m_found = true;
                children(*box, [&](const Box& child) { fragmentBox(child, false); });
            }
            at = box->end;
        }
        return m_total;
    }

    // Whether the walk met a movie or a fragment box: the file is ISO media.
    bool found() const { return m_found; }

private:
    std::optional<Box> next(std::uint64_t at, std::uint64_t limit) {
        if (++m_boxes > maxBoxes) {
            m_total = unbounded;
            return std::nullopt;
        }
        return boxAt(m_file, at, limit);
    }

    template <typename Visit> void children(const Box& parent, Visit visit) {
        std::uint64_t at = parent.payload;
        while (m_total != unbounded) {
            const std::optional<Box> box = next(at, parent.end);
            if (!box)
                return;
            visit(*box);
            at = box->end;
        }
    }

    void add(std::uint64_t entries) {
        m_total = entries > unbounded - m_total ? unbounded : m_total + entries;
    }

    // Reads `count` bytes of a box's contents from `offset` on; false when the box is shorter.
    bool contents(const Box& box, std::uint64_t offset, unsigned char* out, std::size_t count) {
        return box.end - box.payload >= offset + count &&
               m_file.read(box.payload + offset, out, count);
    }

    void movieBox(const Box& box) {
        if (box.type == fourcc("cmov")) {
            m_total = unbounded;
        } else if (box.type == fourcc("trak")) {
            Track track;
            children(box, [&](const Box& child) { trackBox(child, track, 0); });
            add(track.entries());
        }
    }

    // A box of a track at `level`: the track's own boxes (0), the media's (1), the media
    // information's (2) and the sample table's (3). Each container is looked into only at its
    // own level, so that boxes nested in themselves cost no depth.
    void trackBox(const Box& box, Track& track, int level) {
        static constexpr std::uint32_t containers[] = {fourcc("mdia"), fourcc("minf"),
                                                       fourcc("stbl")};
        unsigned char p[12];
        if (level < 3 && box.type == containers[level]) {
            children(box, [&](const Box& child) { trackBox(child, track, level + 1); });
            return;
        }
        // The media's handler says what the track holds (QuickTime's media information has
        // a data handler of its own).
        if (level == 1 && box.type == fourcc("hdlr") && contents(box, 8, p, 4))
            track.handler = be32(p);
        if (level != 3)
            return;
        switch (box.type) {
        case fourcc("stsz"):
            if (contents(box, 4, p, 8)) {
                track.constantSize = be32(p);
                track.samples += be32(p + 4);
            }
            break;
        case fourcc("stz2"):
            if (contents(box, 8, p, 4))
                track.samples += be32(p);
            break;
        case fourcc("stco"):
        case fourcc("co64"):
            if (contents(box, 4, p, 4))
                track.chunks += be32(p);
            break;
        case fourcc("stts"):
            if (contents(box, 4, p, 4)) {
                track.timeEntries = be32(p);
                if (track.timeEntries > 0 && contents(box, 8, p, 8))
                    track.firstDelta = be32(p + 4);
            }
            break;
        default:
            break;
        }
    }

    // A fragment's box: a track fragment, or a run inside one.
    void fragmentBox(const Box& box, bool inTrack) {
        unsigned char p[8];
        if (!inTrack && box.type == fourcc("traf"))
            children(box, [&](const Box& child) { fragmentBox(child, true); });
        else if (inTrack && box.type == fourcc("trun") && contents(box, 0, p, 8))
            add(be32(p + 4));
    }

    const File& m_file;
    std::uint64_t m_total = 0;
    std::uint64_t m_boxes = 0;
    bool m_found = false;
};

} // namespace

std::optional<std::uint64_t> indexEntries(const std::filesystem::path& file) {
    const File in(file);
    if (!in.isOpen())
        return std::nullopt;
    // Every file is walked as boxes: the demuxer takes a file for ISO media by the boxes it
    // finds, whatever comes first. Another kind of file ends the walk at once (its first "box"
    // is cut to the file's end) or soon after.
    Walk walk(in);
    const std::uint64_t entries = walk.run();
    if (!walk.found() && entries != unbounded)
        return std::nullopt;
    return entries;
}

} // namespace quorrel::IsoMedia
