// The VDR 2.6 event data read by VDR itself: both demo guides are scanned from their recordings by orbilista-grab,
// exported with --export vdr2, and given to a VDR started here with no DVB card (its streamdev client stands in for
// a device, or VDR exits at once): once as its epg.data at start-up, once pushed with SVDRP PUTE into a running
// VDR. What VDR lists back (LSTE) must hold every exported event with the same id, times and texts. A machine
// without VDR skips the test; CI installs it.
#include "UDemoGuide.h"
#include "UDplusDemoGuide.h"
#include "UDplusRecording.h"
#include "UEpgDates.h"
#include "UGuideDescription.h"
#include "UMHWRecording.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* VDR = "/usr/bin/vdr";
constexpr const char* PLUGINS = "/usr/lib/vdr/plugins";
constexpr auto START_TIMEOUT = std::chrono::seconds(60);

bool VdrInstalled()
{
    return fs::exists(VDR) && fs::exists("/etc/vdr/sources.conf") && fs::exists("/etc/vdr/diseqc.conf") &&
           std::system("command -v svdrpsend >/dev/null 2>&1") == 0 &&
           std::system(("ls '" + std::string(PLUGINS) + "'/libvdr-streamdev-client.so.* >/dev/null 2>&1").c_str()) == 0;
}

/// A loopback port no one listens on now: the system's pick for port 0.
int FreePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

/// One event as the file and LSTE give it: the E line's fields and the T, S and D lines.
struct TEvent
{
    std::string Head; ///< "<id> <start> <duration> <table> <version>"
    std::string Title, Short, Description;
    bool operator==(const TEvent&) const = default;
};

/// The events of event data, by channel id, in the order they come.
using TEventData = std::map<std::string, std::vector<TEvent>>;

/// Event data lines into events; what is not event data (LSTE's own lines) is passed over.
TEventData ParseEventData(const std::vector<std::string>& lines)
{
    TEventData data;
    std::vector<TEvent>* channel = nullptr;
    TEvent* event = nullptr;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        switch (line[0]) {
        case 'C':
            channel = &data[rest.substr(0, rest.find(' '))];
            break;
        case 'E':
            if (channel != nullptr) event = &channel->emplace_back(TEvent{rest, {}, {}, {}});
            break;
        case 'T':
            if (event != nullptr) event->Title = rest;
            break;
        case 'S':
            if (event != nullptr) event->Short = rest;
            break;
        case 'D':
            if (event != nullptr) event->Description = rest;
            break;
        case 'e':
            event = nullptr;
            break;
        case 'c':
            channel = nullptr;
            break;
        default:
            break;
        }
    }
    return data;
}

std::size_t EventCount(const TEventData& data)
{
    std::size_t count = 0;
    for (const auto& [id, events] : data)
        count += events.size();
    return count;
}

/// A VDR of its own in a temporary folder: the configuration knows the channels of the data, the cache holds a
/// copy of the data as epg.data (VDR rewrites it on exit), SVDRP listens on a free loopback port.
class TVdrPeer
{
public:
    TVdrPeer(const TTempFolder& folder, const TEventData& channels, const std::string& epgData)
        : m_config(folder / "vdr-config"), m_cache(folder / "vdr-cache")
    {
        for (const fs::path& dir : {m_config, m_cache, folder / "vdr-video"})
            fs::create_directories(dir);
        fs::copy_file("/etc/vdr/sources.conf", m_config / "sources.conf");
        fs::copy_file("/etc/vdr/diseqc.conf", m_config / "diseqc.conf");
        std::string conf;
        int n = 0;
        for (const auto& [id, events] : channels) {
            // S19.2E-NID-TSID-SID; frequency and parameters do not matter for event data.
            std::istringstream parts(id);
            std::array<std::string, 4> part; // source, nid, tsid, sid
            for (std::string& value : part)
                std::getline(parts, value, '-');
            conf += "N" + std::to_string(++n) + ";Test:11000:HC34M2S0:" + part[0] + ":27500:0:0:0:0:" + part[3] + ":" +
                    part[1] + ":" + part[2] + ":0\n";
        }
        Write(m_config / "channels.conf", conf);
        Write(m_config / "svdrphosts.conf", "127.0.0.1\n");
        // A streamdev client aimed at a port where nothing answers is the device VDR needs to run; the linger
        // keeps events of the past (the demo week starts today).
        Write(m_config / "setup.conf", "streamdev-client.StartClient = 1\nstreamdev-client.RemoteIp = 127.0.0.1\n"
                                       "streamdev-client.RemotePort = 1\nEPGLinger = 10000000\n");
        Write(m_cache / "epg.data", epgData);
        m_port = FreePort();
        Start(folder / "vdr-video", folder / "vdr.log");
    }
    ~TVdrPeer() { Stop(); }
    TVdrPeer(const TVdrPeer&) = delete;
    TVdrPeer& operator=(const TVdrPeer&) = delete;

    bool Running() const { return m_pid > 0; }

    /// The reply to an SVDRP command; empty when VDR does not answer.
    std::string Svdrp(const std::string& command) const
    {
        const fs::path reply = m_cache / "reply";
        const std::string line =
            "svdrpsend -d 127.0.0.1 -p " + std::to_string(m_port) + " " + command + " > '" + reply.string() + "' 2>&1";
        if (std::system(line.c_str()) != 0) return {};
        std::ifstream in(reply, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// What VDR holds, once it answers and holds `expected` events (it reads its file in a thread of its own), or
    /// what it holds when the time is up.
    TEventData ListedEvents(std::size_t expected) const
    {
        const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
        TEventData listed;
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            const std::string reply = Svdrp("LSTE");
            std::vector<std::string> lines;
            bool complete = false;
            for (const std::string& line : LinesOf(reply)) {
                if (line.starts_with("215-")) lines.push_back(line.substr(4));
                if (line.starts_with("215 ")) complete = true;
            }
            if (complete) {
                listed = ParseEventData(lines);
                if (EventCount(listed) >= expected) return listed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return listed;
    }

    fs::path CacheFile(const std::string& name) const { return m_cache / name; }

private:
    static void Write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    void Start(const fs::path& video, const fs::path& log)
    {
        std::vector<std::string> arguments = {VDR,
                                              "--config=" + m_config.string(),
                                              "--cachedir=" + m_cache.string(),
                                              "--epgfile=" + (m_cache / "epg.data").string(),
                                              "--video=" + video.string(),
                                              "--lib=" + std::string(PLUGINS),
                                              "-P",
                                              "streamdev-client",
                                              "-D-",
                                              "--no-kbd",
                                              "--port=" + std::to_string(m_port),
                                              "--log=3"};
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            execv(VDR, argv.data());
            _exit(127);
        }
        m_pid = pid;
    }

    bool Alive() const
    {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }

    /// SIGTERM, then SIGKILL when VDR has not ended within ten seconds.
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) != 0) {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

    fs::path m_config;
    fs::path m_cache;
    int m_port = 0;
    pid_t m_pid = 0;
};

TDateParts Today()
{
    return DecodeDate(NowLocal());
}

/// A program folder whose settings scan one provider from a recording replayed at full speed, in the provider's
/// zone (Europe/Madrid, as the demo settings say).
struct TScannedGuide
{
    TTempFolder Folder;
    std::string Err;
    std::string Data;
    int GrabExit = -1;
    int ExportExit = -1;

    TScannedGuide(const std::string& provider, const std::string& recording)
    {
        Folder.Write("Orbilista.ini", "[Main]\r\ncardtype=99\r\n[prov1]\r\nName=" + provider + "\r\nFreq=11881\r\n[" +
                                          provider + "]\r\nTimeZone=Europe/Madrid\r\nLanguage=es\r\n");
        Folder.Write("DVBCore.ini", "[Replay]\r\n11881=rec.ts\r\nRate=0\r\nLoop=1\r\nLevel=90\r\n");
        Folder.Write("rec.ts", recording);
        const std::string grab =
            "'" + std::string(ORBILISTA_PROGRAM_DIR) + "/orbilista-grab' --folder '" + Folder.Path().string() + "' ";
        GrabExit = Run(grab + "--timeout 60 --quiet 1 >/dev/null");
        ExportExit = Run(grab + "--export vdr2 --out '" + (Folder / "guide.epg.data").string() + "' >/dev/null");
        Data = Folder.Read("guide.epg.data");
    }

    int Run(const std::string& command)
    {
        const int status = std::system((command + " 2>>'" + (Folder / "err").string() + "'").c_str());
        Err = Folder.Read("err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

struct TDemo
{
    const char* Name;
    std::string Provider;
    std::size_t Programmes;
    std::string Recording;
};

std::vector<TDemo> DemoGuides()
{
    std::vector<TDemo> demos;
    const TGuideDescription mediaHighway = BuildDemoGuide(Today());
    TRecordingOptions options;
    options.Passes = 1;
    const TRecordingResult recording = BuildMHWRecording(mediaHighway, Today(), options);
    EXPECT_TRUE(recording.Ok) << recording.Message;
    demos.push_back({"MediaHighway demo", mediaHighway.Provider, mediaHighway.Programmes.size(), recording.Bytes});
    const TGuideDescription dplus = BuildDplusDemoGuide(Today());
    TDplusRecordingOptions dplusOptions;
    dplusOptions.Passes = 1;
    const TDplusRecordingResult dplusRecording = BuildDplusRecording(dplus, dplusOptions);
    EXPECT_TRUE(dplusRecording.Ok) << dplusRecording.Message;
    demos.push_back({"Digital+ demo", "Digital+", dplus.Programmes.size(), dplusRecording.Bytes});
    return demos;
}

void ExpectSameEvents(const TEventData& listed, const TEventData& exported)
{
    ASSERT_EQ(EventCount(listed), EventCount(exported));
    for (const auto& [id, events] : exported) {
        SCOPED_TRACE(id);
        const auto found = listed.find(id);
        ASSERT_NE(found, listed.end());
        ASSERT_EQ(found->second.size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            ASSERT_EQ(found->second[i], events[i]) << "event " << i << ": " << events[i].Head;
    }
}

TEST(VdrPeer, VdrKeepsEveryEventOfBothDemoGuides)
{
    if (!VdrInstalled()) GTEST_SKIP() << "vdr with its streamdev client is not installed";
    for (const TDemo& demo : DemoGuides()) {
        SCOPED_TRACE(demo.Name);
        const TScannedGuide guide(demo.Provider, demo.Recording);
        ASSERT_EQ(guide.GrabExit, 0) << guide.Err;
        ASSERT_EQ(guide.ExportExit, 0) << guide.Err;
        // Every channel has its ids from the scan, every programme is in the file.
        EXPECT_EQ(guide.Err, "");
        const TEventData exported = ParseEventData(LinesOf(guide.Data));
        ASSERT_EQ(EventCount(exported), demo.Programmes);

        {
            SCOPED_TRACE("read as its epg.data at start-up");
            const TVdrPeer vdr(guide.Folder, exported, guide.Data);
            ASSERT_TRUE(vdr.Running());
            ExpectSameEvents(vdr.ListedEvents(demo.Programmes), exported);
        }
        fs::remove_all(guide.Folder / "vdr-config");
        fs::remove_all(guide.Folder / "vdr-cache");
        {
            SCOPED_TRACE("pushed with PUTE into a running VDR");
            const TVdrPeer vdr(guide.Folder, exported, "");
            ASSERT_TRUE(vdr.Running());
            vdr.ListedEvents(0);
            const std::string reply = vdr.Svdrp("PUTE '" + (guide.Folder / "guide.epg.data").string() + "'");
            EXPECT_NE(reply.find("250 "), std::string::npos) << reply;
            ExpectSameEvents(vdr.ListedEvents(demo.Programmes), exported);
        }
    }
}

} // namespace
