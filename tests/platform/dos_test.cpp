#include "platform/dos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"D32ROM.dgn", "cartrige/dragrom.DGN", "Cassette/Games/x.cas", "Both.txt", "BOTH.TXT"}) {
      write_file(path, {1, 2, 3});
    }
  }
  ScratchDirectory scratch;
};

struct PathCase {
  const char* dos_path;
  const char* expected;
};

TEST_F(DosFiles, ComponentsMatchWhatExistsWithoutRegardToCase) {
  const PathCase cases[] = {
      {"D32ROM.DGN", "D32ROM.dgn"},
      {"d32rom.dgn", "D32ROM.dgn"},
      {"CARTRIGE\\DRAGROM.DGN", "cartrige/dragrom.DGN"},
      {"cassette\\GAMES\\X.CAS", "Cassette/Games/x.cas"},
      {"CASSETTE\\GAMES\\NEW.CAS", "Cassette/Games/NEW.CAS"},  // new file: case as written
      {"MISSING\\Dir\\FILE.TXT", "MISSING/Dir/FILE.TXT"},
      {".\\d32rom.dgn", "./D32ROM.dgn"},
      {"CARTRIGE\\..\\d32rom.DGN", "cartrige/../D32ROM.dgn"},
      {"CARTRIGE\\\\DRAGROM.DGN", "cartrige/dragrom.DGN"},  // doubled separator
      {"CASSETTE\\", "Cassette/"},
      {"BOTH.TXT", "BOTH.TXT"},  // the exact spelling wins
      {"Both.txt", "Both.txt"},
      {"both.TXT", "BOTH.TXT"},  // else the first in byte order, whatever the directory order
      {"\\TMP", "/tmp"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(dos_resolve_path(c.dos_path), c.expected) << c.dos_path;
  }
}

TEST_F(DosFiles, OpensExistingFilesAndCreatesNewOnesWithTheCaseAsWritten) {
  FILE* rom = dos_open("CARTRIGE\\DRAGROM.DGN", "rb");
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(std::fgetc(rom), 1);
  std::fclose(rom);

  EXPECT_EQ(dos_open("CARTRIGE\\NOSUCH.DGN", "rb"), nullptr);

  FILE* created = dos_open("CARTRIGE\\NewFile.Txt", "wb");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(std::filesystem::exists("cartrige/NewFile.Txt"));
}

// As on DOS, a directory cannot be opened as a file, to read or to write.
TEST_F(DosFiles, ADirectoryIsNoFile) {
  for (const char* mode : {"rb", "wb", "r+b"}) {
    EXPECT_EQ(dos_open("CASSETTE\\GAMES", mode), nullptr) << mode;
  }
  EXPECT_TRUE(std::filesystem::is_directory("Cassette/Games"));
}

TEST_F(DosFiles, RemovesByDosName) {
  EXPECT_TRUE(dos_remove("CASSETTE\\GAMES\\X.CAS"));
  EXPECT_FALSE(std::filesystem::exists("Cassette/Games/x.cas"));
  EXPECT_FALSE(dos_remove("CASSETTE\\GAMES\\X.CAS"));
}

TEST_F(DosFiles, RunsCommandsThroughTheShellAndReturnsTheirStatus) {
  EXPECT_EQ(dos_run_command("echo listed > orv.tmp"), 0);
  EXPECT_EQ(read_file("orv.tmp"), (std::vector<uint8_t>{'l', 'i', 's', 't', 'e', 'd', '\n'}));
  EXPECT_EQ(dos_run_command("exit 3"), 3);
  EXPECT_EQ(dos_run_command("kill -9 $$"), -1);
}

}  // namespace
