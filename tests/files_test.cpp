// Files beside the records: sessions, two connections, frames, and safe writing under a full
// disk, a file-size limit and the umask.
#include "tests/records_fixture.hpp"

// Sessions: kept across a restart, 90 days after their last use (renewed at most daily), listed
// with the browser's words, revoked one by one, and all gone with a new key.
TEST_F(RecordsTest, SessionsOutliveTheProgramForNinetyDaysOfDisuse) {
  constexpr qint64 day = 24LL * 60 * 60 * 1000;
  const qint64 t0 = 1'800'000'000'000;
  QByteArray phone, tablet;
  {
    PairingKey key(dir.path());
    phone = key.openSession("Phone Browser", t0);
    tablet = key.openSession("Tablet", t0 + 1000);
  }
  PairingKey again(dir.path()); // a restart
  EXPECT_TRUE(again.checkSession(phone, t0 + 89 * day).valid);
  const PairingKey::SessionCheck renewed = again.checkSession(phone, t0 + 89 * day);
  EXPECT_TRUE(renewed.valid);
  EXPECT_FALSE(again.checkSession(tablet, t0 + 91 * day).valid) << "90 days unused";
  EXPECT_TRUE(again.checkSession(phone, t0 + 170 * day).valid) << "renewed on day 89";
  EXPECT_FALSE(again.checkSession("not a session", t0).valid);
  EXPECT_FALSE(again.checkSession({}, t0).valid);
  const auto list = again.sessions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].agent, "Phone Browser"); // the most recently used first
  EXPECT_TRUE(again.revoke(list[1].id));
  EXPECT_FALSE(again.revoke(list[1].id));
  EXPECT_EQ(PairingKey(dir.path()).sessions().size(), 1u);
  again.renew();
  EXPECT_FALSE(PairingKey(dir.path()).checkSession(phone, t0 + 170 * day).valid);
}

TEST_F(RecordsTest, TwoConnectionsToOneFile) {
  RecordStore second(dir.path());
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    dm->insertRequest(request(n, "199001011200"));
    second.insertRequest(request(n, "199001011201"));
  }
  EXPECT_EQ(dm->rowCount(), 40);
}

TEST(Frames, SplitNegativeAndOversized) {
  FrameReader r;
  const std::string twoFrames = makeFrame("") + makeFrame("0123456789A");
  std::string payload;
  for (char c : twoFrames.substr(0, 6)) r.append(&c, 1);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "");
  EXPECT_EQ(r.next(payload), FrameReader::Status::NeedMore);
  EXPECT_TRUE(r.midFrame());
  r.append(twoFrames.data() + 6, twoFrames.size() - 6);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "0123456789A");
  EXPECT_FALSE(r.midFrame());
  for (int32_t n : {-1, INT32_MIN, 64 * 1024 * 1024 + 1}) {
    FrameReader bad;
    const QByteArray header = lengthOnly(n);
    bad.append(header.constData(), 4);
    EXPECT_EQ(bad.next(payload), FrameReader::Status::Bad) << n;
  }
}

// The writer in a child process whose files may grow to `limit` bytes (SIGXFSZ ignored, so the
// write comes back short): a real short write, as on a full disk. Returns the child's message.
std::string underFileSizeLimit(const std::function<void()> &write, rlim_t limit) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::string said = "written";
    try {
      write();
    } catch (const RecordsError &e) {
      said = e.what();
    }
    [[maybe_unused]] auto n = ::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return said;
}

TEST_F(RecordsTest, AShortWriteLeavesTheOldFileAndSaysWhy) {
  const QString path = file("backup.daon");
  const QByteArray old(523 * 1024, 'o');
  ASSERT_EQ(underFileSizeLimit([&] { writeFileSafely(path, old); }, RLIM_INFINITY), "written");
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100 * 1024}}) {
    const std::string said =
        underFileSizeLimit([&] { writeFileSafely(path, QByteArray(600 * 1024, 'n')); }, limit);
    EXPECT_NE(said, "written") << limit;
    EXPECT_NE(said.find("backup.daon"), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old) << limit;
  }
  EXPECT_EQ(QDir(dir.path()).entryList({"backup.daon.*"}, QDir::Files), QStringList{})
      << "the cut file is removed";

  // Settings go through Qt's INI writer, which misses a short write of its own: what it wrote
  // must read back whole before it replaces the old file.
  const QString ini = file("daon.ini");
  const QString longName(3000, QChar(0xD64D));
  ASSERT_EQ(underFileSizeLimit(
                [&] { updateSettingsSafely(ini, [](QSettings &s) { s.setValue("a/b", "old"); }); },
                RLIM_INFINITY),
            "written");
  const std::string said = underFileSizeLimit(
      [&] {
        updateSettingsSafely(ini, [&](QSettings &s) {
          s.setValue("a/b", "new");
          s.setValue("a/name", longName);
        });
      },
      2048);
  EXPECT_NE(said.find("daon.ini"), std::string::npos) << said;
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("a/b").toString(), "old");
  ASSERT_EQ(
      underFileSizeLimit(
          [&] { updateSettingsSafely(ini, [&](QSettings &s) { s.setValue("a/name", longName); }); },
          RLIM_INFINITY),
      "written");
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("a/name").toString(), longName);
}

// What holds people's birth data is the owner's only: the database, exports and the key.
TEST_F(RecordsTest, FilesOfBirthDataAreTheOwnersOnly) {
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  auto mode = [](const QString &p) {
    return QFile::permissions(p) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
  };
  dm->insertRequest(request("가", "199001011200"));
  dm->exportToFile(file("out.daon"));
  PairingKey key(dir.path());
  for (const QString &p :
       {dm->databasePath(), file("out.daon"), dir.filePath(PairingKey::kFileName)})
    EXPECT_EQ(mode(p), ownerOnly) << p.toStdString();
}

// A new file is created with its mode under the user's umask, whatever the umask is; the writer
// never changes the umask, which belongs to every thread of the process.
TEST_F(RecordsTest, NewFilesTakeTheirModeWithoutTouchingTheUmask) {
  const mode_t before = ::umask(022);
  const struct {
    mode_t umask;
    FileAccess access;
    QFileDevice::Permissions expected;
  } cases[] = {
      {022, FileAccess::Everyone,
       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
           QFileDevice::ReadOther},
      {027, FileAccess::Everyone,
       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup},
      {077, FileAccess::Everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
      {0, FileAccess::OwnerOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
  };
  const QString path = file("out.txt");
  for (const auto &c : cases) {
    ::umask(c.umask);
    writeFileSafely(path, "x", c.access);
    EXPECT_EQ(QFile::permissions(path) &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              c.expected)
        << c.umask;
    EXPECT_EQ(::umask(c.umask), c.umask) << "the umask stays what it was";
  }
  ::umask(before);
  EXPECT_EQ(QDir(dir.path()).entryList({"out.txt.*"}, QDir::Files), QStringList{});
}
