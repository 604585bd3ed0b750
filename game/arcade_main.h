// The program's entry: start mode, the data folder "Datos" and its one-time
// migration, the paths of the settings, `rom.cfg` and the best-score record,
// and the check that a ROM file is the one supported dump.
#pragma once

#include <cstddef>
#include <cstdint>

// The supported image: a 16-byte iNES header, 16 KB PRG, 8 KB CHR.
constexpr size_t k_arcade_rom_size = 24592;

extern "C" {
// SHA-256 of the supported dump's 24,576 bytes after the header, 64 lower-case
// hex characters. Linked from a build constant: the product's or the tests'.
extern const char g_arcade_rom_sha256[65];
}

extern char g_arcade_rom_cfg_path[1024];
extern char g_arcade_record_path[1100];
extern char g_arcade_record_lock_path[1100];
extern char g_arcade_record_tmp_path[1100];

// The program's entry; returns the runtime's exit code (2 for a bad
// "--arcade-menu" ROM or a settings folder too long, without a message).
int arcade_main(int argc, char** argv, char** envp);

// Reads `path` into `buffer` (k_arcade_rom_size bytes) and accepts it only
// when it is the supported dump: exact size, NROM header, digest.
bool arcade_rom_read_checked(const char* path, uint8_t* buffer);
// The same check into a scratch buffer of its own.
bool arcade_rom_is_valid(const char* path);
// The console holds the supported dump (its PRG and CHR carry the digest).
bool arcade_rom_in_console();
// Checks `g_arcade_rom_path` and loads it into the console; false when the
// path is empty, the check fails or the console refuses it.
bool arcade_rom_load();

// The one-time move of the older layout's files (beside the program) into
// the data folder; true when done now or before (the marker file exists).
bool arcade_datos_migrate(const char* old_folder, const char* data_folder);
// Copies folder/name into target/name unless the target already has it
// (a file there always wins). True also when there is nothing to copy.
bool arcade_datos_copy_if_missing(const char* source_folder, const char* target_folder, const char* name);
