// asm6809 SOURCE OUTPUT FIRST LAST: assembles SOURCE and writes the bytes from
// address FIRST to LAST (hexadecimal) to OUTPUT, unassembled bytes as $FF. An
// OUTPUT ending in .dgn gets the 16-byte program file header, with FIRST as
// its load and execution address and the file's name as its name.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/asm6809/asm6809.h"

namespace {

bool parse_address(const char* text, uint16_t& address) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 16);
  if (!*text || *end || value > 0xFFFF) return false;
  address = static_cast<uint16_t>(value);
  return true;
}

std::vector<uint8_t> program_file_header(const std::filesystem::path& output, uint16_t address) {
  std::string name = output.stem().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  name.resize(8, ' ');
  std::vector<uint8_t> header(16, 0);
  header[0] = 0xA1;
  for (size_t i = 0; i < 8; ++i) header[1 + i] = static_cast<uint8_t>(name[i]);
  header[9] = 0x02;  // machine code
  header[12] = header[14] = static_cast<uint8_t>(address >> 8);
  header[13] = header[15] = static_cast<uint8_t>(address);
  return header;
}

// Written to a temporary file beside the output, which then replaces it.
bool write_file(const std::filesystem::path& output, const std::vector<uint8_t>& bytes) {
  std::filesystem::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, output, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t first = 0, last = 0;
  if (argc != 5 || !parse_address(argv[3], first) || !parse_address(argv[4], last) || last < first) {
    std::fprintf(stderr, "usage: asm6809 SOURCE OUTPUT FIRST LAST (addresses in hexadecimal)\n");
    return 2;
  }
  AssemblyResult result = assemble_file(argv[1]);
  for (const std::string& error : result.errors) std::fprintf(stderr, "%s\n", error.c_str());
  if (!result.ok()) return 1;
  for (const auto& [address, byte] : result.memory) {
    if (address < first || address > last) {
      std::fprintf(stderr, "%s: code at $%04X lies outside $%04X-$%04X\n", argv[1], address, first, last);
      return 1;
    }
  }
  std::filesystem::path output = argv[2];
  std::vector<uint8_t> bytes;
  if (output.extension() == ".dgn" || output.extension() == ".DGN") bytes = program_file_header(output, first);
  std::vector<uint8_t> image = result.image(first, last);
  bytes.insert(bytes.end(), image.begin(), image.end());
  if (!write_file(output, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
