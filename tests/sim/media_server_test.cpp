// The platform's media servers as [MS-WMHTTP] describes the server side, driven by a
// push written by hand in this test (framing, Basic credentials, requests), real ASF from
// GStreamer, and ffprobe as the player: refusals, a push re-served to players, bodies
// over several push start requests, and pushers that misbehave.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform_process.h"
#include "test_media.h"
#include "wavetap/stream/asf_stream_splitter.h"

using namespace std::chrono_literals;
using simtest::PlatformProcess;

namespace {

constexpr char kBasicPush[] = "Authorization: Basic cHVzaDpwdXNocGFzcw==\r\n";  // push:pushpass
constexpr char kAgent[] = "User-Agent: WMEncoder/9.0.0.3287\r\n";

// A plain TCP client on loopback.
class Raw {
 public:
  explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Raw() { ::close(fd_); }
  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until a whole response head (and its short body) is in, or the time is up.
  std::string Response(std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto head = got_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const auto lengthAt = got_.find("Content-Length: ");
        std::size_t length = lengthAt != std::string::npos && lengthAt < head ? std::stoul(got_.substr(lengthAt + 16)) : 0;
        if (got_.size() >= head + 4 + length) {
          std::string response = got_.substr(0, head + 4 + length);
          got_.erase(0, head + 4 + length);
          return response;
        }
      }
      if (!Read(end)) return got_;
    }
  }
  // True when the server closes the connection within the time.
  bool ClosedWithin(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Read(end)) {
    }
    return closed_;
  }

 private:
  bool Read(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    got_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string got_;
};

// Push packets as the document lays them out: '$', the id, the length that follows (LE 16).
std::string Frame(char id, const std::string& payload) {
  std::string p = {'$', id, static_cast<char>(payload.size() & 0xFF), static_cast<char>(payload.size() >> 8)};
  return p + payload;
}
std::string EndFrame(std::uint32_t reason) { return Frame('E', std::string(reinterpret_cast<char*>(&reason), 4)); }

std::string SetupRequest(const std::string& point, const std::string& pushId = "0", const std::string& extra = kBasicPush) {
  return "POST /" + point + " HTTP/1.1\r\nContent-Type: application/x-wms-pushsetup\r\n" + kAgent +
         "Host: 127.0.0.1\r\nContent-Length: 16\r\nCookie: push-id=" + pushId + "\r\n" + extra + "\r\nAutoDestroy: 1\r\n";
}
std::string StartRequest(const std::string& point, const std::string& pushId, long long length) {
  return "POST /" + point + " HTTP/1.1\r\nContent-Type: application/x-wms-pushstart\r\n" + kAgent +
         "Host: 127.0.0.1\r\nContent-Length: " + std::to_string(length) + "\r\nCookie: push-id=" + pushId + "\r\n\r\n";
}

std::string PushIdOf(const std::string& response) {
  const auto at = response.find("Set-Cookie: push-id=");
  if (at == std::string::npos) return {};
  return response.substr(at + 20, response.find("\r\n", at) - at - 20);
}

int StatusOf(const std::string& response) { return response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0; }

// The header and packets of a few seconds of GStreamer-encoded ASF.
struct TestStream {
  std::string header;
  std::vector<std::string> packets;
};
TestStream Encode(int seconds) {
    TestStream s;
    const std::string bytes = EncodeTestAsf(seconds);
    wavetap::AsfStreamSplitter splitter;
    std::vector<wavetap::AsfUnit> units;
    splitter.Feed(bytes.data(), bytes.size(), units);
    for (const auto& u : units) (u.kind == wavetap::AsfUnit::Kind::Header ? s.header : s.packets.emplace_back()) = u.bytes.toStdString();
    return s;
}
const TestStream& Stream() {
  static const TestStream stream = Encode(4);
  return stream;
}

std::string Probe(const std::string& url) {
  std::string command = "timeout -s KILL 20 ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + url + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) ::pclose(pipe);
  return out;
}

class MediaServer : public ::testing::Test {
 protected:
  void StartPlatform(std::vector<std::string> extra = {}) {
    ports_ = {simtest::FreeLoopbackPort(), simtest::FreeLoopbackPort()};
    extra.insert(extra.end(), {"--media-ports", std::to_string(ports_[0]) + "," + std::to_string(ports_[1])});
    platform_ = std::make_unique<PlatformProcess>(extra);
    ASSERT_TRUE(platform_->Start());
    for (int i = 0; i < 100 && !simtest::PortAccepts(ports_[0]); ++i) std::this_thread::sleep_for(20ms);
  }
  // Sets up and starts a push of `point` on a fresh connection; its push-id.
  std::string BeginPush(Raw& c, const std::string& point, long long length = 2147483647,
                        const std::string& header = Stream().header) {
    EXPECT_TRUE(c.Send(SetupRequest(point)));
    const std::string answer = c.Response();
    EXPECT_EQ(StatusOf(answer), 204) << answer;
    const std::string id = PushIdOf(answer);
    EXPECT_TRUE(c.Send(StartRequest(point, id, length) + Frame('H', header)));
    return id;
  }
  bool WaitForRow(int server, const std::string& point, const std::string& prefix) {
    return platform_->WaitForLivePoint(server, point, prefix);
  }
  std::string PointRow(int server, const std::string& point) { return platform_->LivePointRow(server, point); }

  std::vector<int> ports_;
  std::unique_ptr<PlatformProcess> platform_;
};

}  // namespace

TEST_F(MediaServer, RefusesPushesWithoutTheAccountOrToOtherPointsAndOtherRequests) {
  StartPlatform();
  struct Case {
    std::string request;
    int status;
    const char* why;
  } cases[] = {
      {SetupRequest("live1", "0", ""), 401, "no credentials"},
      {SetupRequest("live1", "0", "Authorization: Basic cHVzaDp3cm9uZw==\r\n"), 401, "wrong password"},
      {SetupRequest("nowhere"), 404, "unknown publishing point"},
      {SetupRequest("live", "0"), 404, "a point of the other server"},
      {SetupRequest("live1", "123"), 400, "a push-id the server never gave"},
      {"POST /live1 HTTP/1.1\r\nContent-Type: application/x-wms-pushsetup\r\nContent-Length: 0\r\n" + std::string(kBasicPush) + "\r\n",
       400, "no encoder User-Agent"},
      {"POST /live1 HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n", 415, "not a push"},
      {StartRequest("live1", "abc", 100), 401, "push start without setup or credentials"},
      {"GET /live1 HTTP/1.0\r\n\r\n", 404, "a free point has nothing to play"},
      {"GET /elsewhere HTTP/1.0\r\n\r\n", 404, "no such point"},
      {"DELETE /live1 HTTP/1.1\r\n\r\n", 405, "other methods"},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400, "not HTTP (a TLS hello)"},
  };
  for (const Case& c : cases) {
    Raw client(ports_[0]);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(c.request));
    const std::string answer = client.Response();
    EXPECT_EQ(StatusOf(answer), c.status) << c.why << ": " << answer;
    if (c.status == 401) {
      EXPECT_NE(answer.find("WWW-Authenticate: Digest realm=\"Castora media server 1\", nonce="), std::string::npos) << c.why;
      EXPECT_NE(answer.find("WWW-Authenticate: Basic"), std::string::npos) << c.why;
    }
  }
  EXPECT_EQ(PointRow(1, "live1"), "free|0|0");
}

TEST_F(MediaServer, AHandWrittenPushIsReServedToPlayersAndEndsFreeingThePoint) {
  StartPlatform();
  Raw pusher(ports_[0]);
  const std::string id = BeginPush(pusher, "live1");
  EXPECT_GE(id.size(), 8u);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    // Paced over a few seconds, as an encoder would send them.
    for (const std::string& packet : Stream().packets) {
      if (!pusher.Send(Frame('D', packet))) break;
      std::this_thread::sleep_for(20ms);
    }
    done = true;
  });
  ASSERT_TRUE(WaitForRow(1, "live1", "live, pushing"));
  EXPECT_EQ(Probe("mmsh://127.0.0.1:" + std::to_string(ports_[0]) + "/live1"), "wmv2\nwmav2\n");
  feeder.join();
  const auto row = PointRow(1, "live1");
  EXPECT_EQ(row, "live, pushing|0|" + std::to_string(Stream().packets.size()));
  ASSERT_TRUE(pusher.Send(EndFrame(0)));
  EXPECT_TRUE(pusher.ClosedWithin(3000ms)) << "the server closes after $E 0";
  EXPECT_TRUE(WaitForRow(1, "live1", "free"));
  Raw late(ports_[0]);
  late.Send("GET /live1 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(StatusOf(late.Response()), 404) << "AutoDestroy freed the point";
}

TEST_F(MediaServer, ABodyOverSeveralPushStartRequestsIsOneStream) {
  StartPlatform();
  Raw pusher(ports_[0]);
  // Each request announces this much body; filler makes up what a packet does not fill.
  const long long length = 20000;
  const std::string id = BeginPush(pusher, "live2", length);
  long long left = length - 4 - static_cast<long long>(Stream().header.size());
  int requests = 1;
  for (const std::string& packet : Stream().packets) {
    const std::string frame = Frame('D', packet);
    if (left < static_cast<long long>(frame.size()) + 8) {
      std::string filler = Frame('F', std::string(static_cast<std::size_t>(left - 4), '\0'));
      ASSERT_TRUE(pusher.Send(filler));
      const std::string answer = pusher.Response();
      ASSERT_EQ(StatusOf(answer), 204) << answer;
      EXPECT_EQ(PushIdOf(answer), id);
      ASSERT_TRUE(pusher.Send(StartRequest("live2", id, length)));
      left = length;
      ++requests;
    }
    ASSERT_TRUE(pusher.Send(frame));
    left -= static_cast<long long>(frame.size());
  }
  EXPECT_GT(requests, 3);
  EXPECT_TRUE(WaitForRow(1, "live2", "live, pushing|0|" + std::to_string(Stream().packets.size())));
}

TEST_F(MediaServer, PushersThatMisbehaveEndTheirOwnPushOnly) {
  StartPlatform({"--push-idle-timeout-s", "1"});
  // A healthy push on live3 beside the broken ones (the same header as the others).
  const TestStream longer = Encode(12);
  Raw healthy(ports_[0]);
  BeginPush(healthy, "live3", 2147483647, longer.header);
  std::atomic<bool> stop{false};
  std::thread keepAlive([&] {
    for (std::size_t i = 0; !stop && i < longer.packets.size(); ++i) {
      healthy.Send(Frame('D', longer.packets[i]));
      std::this_thread::sleep_for(40ms);
    }
  });

  {  // Garbage in the body: 400, and the point is free again.
    Raw garbage(ports_[0]);
    BeginPush(garbage, "live1");
    garbage.Send("garbage that is no packet");
    EXPECT_EQ(StatusOf(garbage.Response()), 400);
    EXPECT_TRUE(WaitForRow(1, "live1", "free"));
  }
  {  // The first packet must be $H.
    Raw noHeader(ports_[0]);
    noHeader.Send(SetupRequest("live1"));
    const std::string id = PushIdOf(noHeader.Response());
    noHeader.Send(StartRequest("live1", id, 2147483647) + Frame('D', Stream().packets[0]));
    EXPECT_EQ(StatusOf(noHeader.Response()), 400);
  }
  {  // Gone in the middle of a packet: the point waits; a new push takes it over.
    Raw cut(ports_[0]);
    BeginPush(cut, "live1");
    cut.Send(Frame('D', Stream().packets[0]).substr(0, 100));
  }
  EXPECT_TRUE(WaitForRow(1, "live1", "live, waiting for a push"));
  Raw again(ports_[0]);
  BeginPush(again, "live1");
  ASSERT_TRUE(WaitForRow(1, "live1", "live, pushing"));
  Raw rival(ports_[0]);
  rival.Send(SetupRequest("live1"));
  EXPECT_EQ(StatusOf(rival.Response()), 409) << "a point being pushed is not taken";
  // Silence within a push start: 408 after the idle timeout.
  EXPECT_EQ(StatusOf(again.Response(4000ms)), 408);

  EXPECT_EQ(Probe("mmsh://127.0.0.1:" + std::to_string(ports_[0]) + "/live3"), "wmv2\nwmav2\n")
      << "the other point kept serving";
  stop = true;
  keepAlive.join();
}

TEST_F(MediaServer, TheDropFaultCutsAPushAfterItsTime) {
  StartPlatform({"--drop-push-after", "0.5", "--drop-push-count", "1"});
  Raw first(ports_[0]);
  BeginPush(first, "live1");
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = first.Response(3000ms);
  EXPECT_EQ(StatusOf(answer), 503) << answer;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(first.ClosedWithin(3000ms));
  EXPECT_TRUE(WaitForRow(1, "live1", "free"));
  Raw second(ports_[0]);
  BeginPush(second, "live1");
  EXPECT_EQ(second.Response(1500ms), "") << "only the first push is cut";
}
