// One look at every entry's source and object before a build, shared by the build's steps:
// whether the entry names a directory, whether its object is out of date, and the object's
// time for the link check. Each file is looked at once per build (a stat of the source, an
// lstat of the object), the looks of a large project spread over a few threads; nothing is
// kept from one build to the next.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

class CProjectFile;

class CBuildSurvey {
public:
    struct Look {
        bool namesDirectory = false;
        bool outOfDate = true;
        bool objectTimeKnown = false;   // objectTime is the object's as the link step would read it
        FileSystem::FileTime objectTime;
    };
    // Whether the object at `object`, whose stamp is `stamp`, was compiled from `source`.
    enum class Origin { kOwn, kOther, kUnknown };
    // Without `mayRead` only what is remembered answers (kUnknown when nothing is); with it
    // the object is read when need be (never kUnknown), on several threads at once.
    using ObjectCheck = std::function<Origin(const std::string& object, const std::string& source,
                                             const std::string& stamp, bool mayRead)>;

    // The look at one entry.
    static Look LookAt(const CProjectFile& entry, const ObjectCheck& check);

    // Looks at every entry: the files on threads of their own when there are many, then what
    // is remembered of the objects, then the objects nothing is remembered of, read again on
    // several threads. The calling thread serves the compiler wait hook meanwhile, and first
    // does `prepare` (what `check` will need) while the helpers look at the files.
    void Take(const std::vector<std::unique_ptr<CProjectFile>>& files, const ObjectCheck& check,
              const std::function<void()>& prepare = {});

    // The look at entry `index`; an entry beyond those taken is out of date with no time known.
    const Look& At(size_t index) const;
    // The object path of entry `index` as it was looked at.
    const std::string& ObjectPath(size_t index) const { return m_objectPaths[index]; }
    // The entry's object was written since it was looked at: its time is read again.
    void ObjectRewritten(size_t index);

    // The first entry, in project order, that names a directory; -1 for none.
    int FirstDirectoryEntry() const;

    // Whether some entry's object was written later than `time` or cannot be read (the link
    // step's test), reading only the times not known from the looks.
    bool AnyObjectNewer(const std::vector<std::unique_ptr<CProjectFile>>& files,
                        const FileSystem::FileTime& time) const;

private:
    // What the file system said of one entry, before its object's origin is known.
    struct Sighting {
        Look look;
        bool current = false;   // the object is there and no older than the source
        const std::string* objectPath = nullptr;
        FileStamp::Status object;
    };
    // Where the looks of one survey start: most sources lie in one directory, every object in
    // another, each held open so that a look walks only the file's own name.
    struct Directories {
        std::string sources;
        std::string objects;
        int sourcesHandle = FileSystem::kNoDirectory;
        int objectsHandle = FileSystem::kNoDirectory;
    };
    // The two looks, made without allocating (helpers make them side by side).
    static void Sight(const CProjectFile& entry, const Directories& directories, Sighting& sighting);
    static void Settle(Sighting& sighting, Origin origin);

    std::vector<Look> m_looks;
    std::vector<std::string> m_objectPaths;
};
