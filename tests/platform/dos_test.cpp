#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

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

// The new contents take the file's place only when complete, under the name
// it had, or for a new file the name as written.
TEST_F(DosFiles, AReplacementTakesThePlaceOfTheFileOnlyWhenCommitted) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    const char* dos_path;
    bool commit;
    const char* on_disk;
    Bytes new_file_after;
    Bytes old_file_after;
  } cases[] = {
      {"committed over a file", "CASSETTE\\GAMES\\X.CAS", true, "Cassette/Games/x.cas", {9, 8}, {9, 8}},
      {"discarded", "CASSETTE\\GAMES\\X.CAS", false, "Cassette/Games/x.cas", {1, 2, 3}, {1, 2, 3}},
      {"committed as a new file", "CASSETTE\\NEW.CAS", true, "Cassette/NEW.CAS", {9, 8}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("Cassette/Games/x.cas", {1, 2, 3});
    DosReplacement replacement;
    ASSERT_TRUE(dos_replace_begin(c.dos_path, replacement));
    FILE* file = replacement.file;
    std::fputc(9, file);
    std::fputc(8, file);
    EXPECT_EQ(read_file("Cassette/Games/x.cas"), (Bytes{1, 2, 3})) << "untouched until the end";
    if (c.commit) {
      EXPECT_TRUE(dos_replace_commit(replacement));
    } else {
      dos_replace_abandon(replacement);
    }
    EXPECT_EQ(read_file(c.on_disk), c.new_file_after);
    EXPECT_EQ(read_file("Cassette/Games/x.cas"), c.old_file_after);
    EXPECT_FALSE(std::filesystem::exists(replacement.temporary));
    std::filesystem::remove("Cassette/NEW.CAS");
  }
}

TEST_F(DosFiles, NoReplacementWhereNoFileCanBe) {
  for (const char* dos_path : {"CASSETTE\\GAMES", "NOSUCH\\X.CAS"}) {
    DosReplacement replacement;
    EXPECT_FALSE(dos_replace_begin(dos_path, replacement)) << dos_path;
  }
  EXPECT_TRUE(std::filesystem::is_directory("Cassette/Games"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Cassette"), std::filesystem::directory_iterator()), 1)
      << "no temporary file left";
}

TEST_F(DosFiles, RemovesByDosName) {
  EXPECT_TRUE(dos_remove("CASSETTE\\GAMES\\X.CAS"));
  EXPECT_FALSE(std::filesystem::exists("Cassette/Games/x.cas"));
  EXPECT_FALSE(dos_remove("CASSETTE\\GAMES\\X.CAS"));
}

// Only plain files: a named pipe without a writer would hold the program up
// for ever, and DOS never opened a directory as a file.
TEST_F(DosFiles, OpensOnlyExistingPlainFilesForReading) {
  ASSERT_EQ(mkfifo("pipe.dgn", 0644), 0);
  struct Case {
    const char* dos_path;
    bool opens;
  };
  const Case cases[] = {
      {"cartrige\\DRAGROM.DGN", true}, {"CARTRIGE", false}, {"PIPE.DGN", false},
      {"NOSUCH.DGN", false},           {"\\dev\\null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_path);
    FILE* file = dos_open_existing(c.dos_path);
    EXPECT_EQ(file != nullptr, c.opens);
    if (!file) continue;
    EXPECT_EQ(std::fgetc(file), 1);
    std::fclose(file);
  }
}

TEST_F(DosFiles, TellsWhenTwoNamesLeadToOneFile) {
  std::filesystem::create_hard_link("D32ROM.dgn", "hard.dgn");
  std::filesystem::create_symlink("D32ROM.dgn", "soft.dgn");
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"D32ROM.DGN", "d32rom.dgn", true}, {"D32ROM.DGN", "HARD.DGN", true}, {"SOFT.DGN", "d32rom.dgn", true},
      {"BOTH.TXT", "Both.txt", false},    {"D32ROM.DGN", "NOSUCH", false},  {"NOSUCH", "NOSUCH", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_same_file(c.first, c.second), c.same) << c.first << " " << c.second;
  }
}

TEST(DosPaths, TheExtensionIsCutFromTheFileNameOnly) {
  const PathCase cases[] = {
      {"GAME.CAS", "GAME"},          {"GAME", "GAME"},         {"GAME.V1.CAS", "GAME"},
      {"sub.d/GAME.CAS", "sub.d/GAME"}, {"..\\GAME", "..\\GAME"}, {"./GAME.cas", "./GAME"},
      {"../x/GAME", "../x/GAME"},    {".cas", ""},             {"sub/.cas", "sub/"},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(dos_path_without_extension(c.dos_path), c.expected) << c.dos_path;
  }
}

// The new contents take the target's name only once complete; until then,
// and after any failure, the target holds what it held before.
TEST_F(DosFiles, ReplacesAFileOnlyOnceItsNewContentsAreComplete) {
  ASSERT_EQ(chmod("D32ROM.dgn", 0640), 0);
  DosReplacement replacement;
  ASSERT_TRUE(dos_replace_begin("d32rom.DGN", replacement));
  EXPECT_EQ(replacement.target, "D32ROM.dgn");
  std::fputs("new", replacement.file);
  std::fflush(replacement.file);
  EXPECT_EQ(read_file("D32ROM.dgn"), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(dos_replace_commit(replacement));
  EXPECT_EQ(read_file("D32ROM.dgn"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(std::filesystem::status("D32ROM.dgn").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));

  ASSERT_TRUE(dos_replace_begin("BOTH.TXT", replacement));
  std::fputs("abandoned", replacement.file);
  dos_replace_abandon(replacement);
  EXPECT_EQ(read_file("BOTH.TXT"), (std::vector<uint8_t>{1, 2, 3}));

  ASSERT_TRUE(dos_replace_begin("CASSETTE\\NEW.CAS", replacement));
  ASSERT_TRUE(dos_replace_commit(replacement));
  EXPECT_TRUE(std::filesystem::exists("Cassette/NEW.CAS"));

  EXPECT_FALSE(dos_replace_begin("CASSETTE", replacement));
  EXPECT_FALSE(dos_replace_begin("NOSUCH\\NEW.CAS", replacement));
  // Nothing is left behind under a temporary name.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) names.insert(entry.path().string());
  EXPECT_EQ(names, (std::set<std::string>{"./D32ROM.dgn", "./cartrige", "./cartrige/dragrom.DGN", "./Cassette",
                                          "./Cassette/Games", "./Cassette/Games/x.cas", "./Cassette/NEW.CAS",
                                          "./Both.txt", "./BOTH.TXT"}));
}

}  // namespace
