// The build's one look at each entry's source and object.
#include "project/CBuildSurvey.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/FileStamp.h"
#include "platform/Path.h"
#include "project/CExecutor.h"
#include "project/COrderedJobs.h"
#include "project/CProjectFile.h"

namespace {

// A look costs two system calls of a few microseconds each, a read several: fewer of them than
// this per thread do not pay for the thread's start.
constexpr size_t kLooksPerThread = 128;
constexpr size_t kReadsPerThread = 32;
constexpr size_t kBlock = 16;

// The window is repainted at least this often while other threads look at files.
constexpr auto kHookInterval = std::chrono::milliseconds(15);

const CBuildSurvey::Look kUnknown;

// work(0) .. work(count - 1) in small blocks taken in turn, by the calling thread and, for many,
// by helpers: a helper the busy machine leaves waiting holds up one block at most, and the
// calling thread, running already, never waits for one to start. The calling thread first does
// `meanwhile` (when given) while the helpers start on the blocks.
void Spread(size_t count, size_t perThread, const std::function<void(size_t)>& work,
            const std::function<void()>& meanwhile = {})
{
    std::atomic<size_t> next{0};
    const auto takeBlock = [&] {
        const size_t start = next.fetch_add(kBlock);
        const size_t end = std::min(start + kBlock, count);
        for (size_t i = start; i < end; ++i)
            work(i);
        return start < count;
    };
    const size_t threads = std::min<size_t>(COrderedJobs::GetWorkerCount(), count / perThread);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&] {
                while (takeBlock()) {
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (meanwhile)
        meanwhile();
    auto lastHook = std::chrono::steady_clock::now();
    while (takeBlock()) {
        if (std::chrono::steady_clock::now() - lastHook < kHookInterval)
            continue;
        CExecutor::CallWaitHook();
        lastHook = std::chrono::steady_clock::now();
    }
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

void CBuildSurvey::Sight(const CProjectFile& entry, const Directories& directories, Sighting& sighting)
{
    FileSystem::FileTime source;
    bool isDirectory = false;
    int lookIn = FileSystem::kNoDirectory;
    const char* path = FileSystem::BelowDirectory(entry.GetPath(), directories.sources, directories.sourcesHandle, lookIn);
    const bool sourceRead = FileSystem::LookAt(lookIn, path, source, isDirectory);
    sighting.look.namesDirectory = entry.HasDirectoryName() || (sourceRead && isDirectory);
    // An object that is a link is out of date, and the link step reads its time again after
    // the compile replaced it.
    path = FileSystem::BelowDirectory(*sighting.objectPath, directories.objects, directories.objectsHandle, lookIn);
    if (!FileStamp::LookAt(path, sighting.object, lookIn) || sighting.object.isLink)
        return;
    sighting.look.objectTime = sighting.object.time;
    sighting.look.objectTimeKnown = true;
    // Equal times are up to date.
    sighting.current = sourceRead && !(sighting.object.time < source);
}

void CBuildSurvey::Settle(Sighting& sighting, Origin origin)
{
    sighting.look.outOfDate = !sighting.current || origin != Origin::kOwn;
}

CBuildSurvey::Look CBuildSurvey::LookAt(const CProjectFile& entry, const ObjectCheck& check)
{
    const std::string objectPath = entry.GetObjectPath();
    Sighting sighting;
    sighting.objectPath = &objectPath;
    Sight(entry, Directories(), sighting);
    if (sighting.current)
        Settle(sighting, check(objectPath, entry.GetPath(), FileStamp::StampOf(sighting.object), true));
    return sighting.look;
}

void CBuildSurvey::Take(const std::vector<std::unique_ptr<CProjectFile>>& files, const ObjectCheck& check,
                        const std::function<void()>& prepare)
{
    m_objectPaths.clear();
    for (const auto& entry : files)
        m_objectPaths.push_back(entry->GetObjectPath());
    std::vector<Sighting> sightings(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        sightings[i].objectPath = &m_objectPaths[i];
    Directories directories;
    if (!files.empty()) {
        directories.sources = Path::Directory(files[0]->GetPath());
        directories.objects = Path::Directory(m_objectPaths[0]);
        directories.sourcesHandle = FileSystem::OpenDirectory(directories.sources);
        directories.objectsHandle = FileSystem::OpenDirectory(directories.objects);
    }
    Spread(files.size(), kLooksPerThread, [&](size_t i) { Sight(*files[i], directories, sightings[i]); }, prepare);
    FileSystem::CloseDirectory(directories.sourcesHandle);
    FileSystem::CloseDirectory(directories.objectsHandle);
    // What is remembered is asked on this thread alone: it answers in a fraction of a look.
    std::vector<size_t> unknown;
    std::vector<std::string> stamps(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        Sighting& sighting = sightings[i];
        if (!sighting.current)
            continue;
        stamps[i] = FileStamp::StampOf(sighting.object);
        const Origin origin = check(m_objectPaths[i], files[i]->GetPath(), stamps[i], false);
        if (origin == Origin::kUnknown)
            unknown.push_back(i);
        else
            Settle(sighting, origin);
    }
    Spread(unknown.size(), kReadsPerThread, [&](size_t k) {
        const size_t i = unknown[k];
        Settle(sightings[i], check(m_objectPaths[i], files[i]->GetPath(), stamps[i], true));
    });
    m_looks.clear();
    m_looks.reserve(files.size());
    for (const Sighting& sighting : sightings)
        m_looks.push_back(sighting.look);
}

const CBuildSurvey::Look& CBuildSurvey::At(size_t index) const
{
    return index < m_looks.size() ? m_looks[index] : kUnknown;
}

void CBuildSurvey::ObjectRewritten(size_t index)
{
    if (index < m_looks.size())
        m_looks[index].objectTimeKnown = false;
}

int CBuildSurvey::FirstDirectoryEntry() const
{
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (m_looks[i].namesDirectory)
            return static_cast<int>(i);
    return -1;
}

bool CBuildSurvey::AnyObjectNewer(const std::vector<std::unique_ptr<CProjectFile>>& files,
                                  const FileSystem::FileTime& time) const
{
    for (size_t i = 0; i < files.size(); ++i) {
        const Look& look = At(i);
        FileSystem::FileTime object = look.objectTime;
        if (!look.objectTimeKnown && !FileSystem::GetLastWriteTime(files[i]->GetObjectPath(), object))
            return true;
        if (object > time)
            return true;
    }
    return false;
}
