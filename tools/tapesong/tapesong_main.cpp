// tapesong: turns a cassette file into a WAV file to play into the cassette
// input of a real machine. The input is read whole first, counting the samples
// it will need, so that the header can carry the sizes before any sample is
// written.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "media/formats/cassette_format.h"
#include "tools/tapesong/wav_encoding.h"

namespace {

constexpr size_t kilobyte = 1024;
constexpr unsigned long largest_limit_in_kilobytes = 500;

struct TapesongSettings {
  size_t input_limit = 64 * kilobyte;
  const WaveformTable* waveform = &waveform_44100;
  std::string base_name = "dragon";
};

// The cassette bytes from the second on, then one byte $FF.
struct CassetteImage {
  std::unique_ptr<uint8_t[]> bytes;
  size_t stored = 0;
  uint32_t sample_count = 0;
};

TapesongSettings settings;
CassetteImage image;

[[noreturn]] void fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

void print_usage(const char* program) {
  std::printf("\ntapesong Utility V2.0 (Feb 25 1994)\n");
  std::printf("Usage: %s [/Fnnn] [/22] [filename[.cas]]\n\t/Fnnn\tinput file size, range 1 to 500K\n",
              program);
  std::printf("\t/22\toutput 22.05KHz file rather than 44.1KHz\n");
}

void select_22050(const char*) { settings.waveform = &waveform_22050; }

void set_input_limit(const char* option) {
  const char* digits = option + 2;
  char* end = nullptr;
  errno = 0;
  const unsigned long kilobytes = std::strtoul(digits, &end, 10);
  if (end == digits || errno == ERANGE || kilobytes < 1 || kilobytes > largest_limit_in_kilobytes) {
    fail("Input file size must be in range 1 to 500K.");
  }
  settings.input_limit = kilobytes * kilobyte;
}

struct CommandOption {
  char letter;  // the character after "/" or "-", upper case
  void (*apply)(const char* option);
};

// "/22" is recognised by its "2" alone.
constexpr CommandOption command_options[] = {{'2', select_22050}, {'F', set_input_limit}};

bool is_option(const char* argument) { return argument[0] == '/' || argument[0] == '-'; }

void apply_option(const char* option) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(option[1])));
  for (const CommandOption& known : command_options) {
    if (known.letter == letter) {
      known.apply(option);
      return;
    }
  }
  fail(std::string("Unknown option ") + option + ".");
}

// Options come first; the first other argument is the file name, and whatever
// follows it is ignored.
void read_command_line(int argc, char** argv) {
  int i = 1;
  for (; i < argc && is_option(argv[i]); ++i) apply_option(argv[i]);
  if (i < argc) {
    const std::string name = argv[i];
    settings.base_name = name.substr(0, name.find('.'));
  }
}

void store_byte(uint8_t byte) {
  image.bytes[image.stored++] = byte;
  image.sample_count += byte_sample_count(byte, *settings.waveform);
}

// A directory is refused as DOS would refuse to open it.
std::FILE* open_cassette(const std::string& name) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return nullptr;
  return std::fopen(name.c_str(), "rb");
}

// The first byte must be a leader byte; it only identifies the file and is not
// played. The end of the file is stored as $FF, eight short cycles that close
// the recording, and counts towards the size limit.
void read_cassette(const std::string& name) {
  image.bytes.reset(new (std::nothrow) uint8_t[settings.input_limit]);
  if (!image.bytes) fail("Cannot allocate memory.");
  std::FILE* in = open_cassette(name);
  if (!in) fail("Failed to open " + name + "!");
  if (std::getc(in) != cassette_leader_byte) fail("Not a valid .cas file.");
  for (int c = 0; c != EOF;) {
    if (image.stored == settings.input_limit) fail("File is too big!");
    c = std::getc(in);
    store_byte(c == EOF ? 0xFF : static_cast<uint8_t>(c));
  }
  std::fclose(in);
}

bool finish_output(std::FILE* out) {
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  return std::fclose(out) == 0 && written;
}

void write_wav(const std::string& name) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) fail("Cannot open output file.");
  std::printf("Sample rate %uHz; output size %uK.\n",
              static_cast<unsigned>(settings.waveform->sample_rate),
              static_cast<unsigned>(image.sample_count / kilobyte));
  std::printf("Writing %s", name.c_str());
  const auto header = wav_header(*settings.waveform, image.sample_count);
  std::fwrite(header.data(), 1, header.size(), out);
  for (size_t i = 0; i < image.stored; ++i) write_byte_samples(out, image.bytes[i], *settings.waveform);
  // A WAV file cut short by a full disk must not be left behind as if complete.
  if (!finish_output(out)) {
    std::remove(name.c_str());
    fail("Cannot write output file.");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(argv[0]);
    return EXIT_SUCCESS;
  }
  read_command_line(argc, argv);
  read_cassette(settings.base_name + ".cas");
  write_wav(settings.base_name + ".wav");
  return EXIT_SUCCESS;
}
