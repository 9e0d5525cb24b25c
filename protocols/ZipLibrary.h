#pragma once
#include <zip.h>

// libzip, opened the first time an archive is read or written: the programs do not load it and
// the cryptography library it brings along at their start.
#define VELMORA_ZIP_FUNCTIONS(X)                                                                                      \
    X(zip_close) X(zip_dir_add) X(zip_discard) X(zip_error_code_system) X(zip_error_code_zip) X(zip_error_fini)                         \
    X(zip_error_init_with_code) X(zip_error_system_type)                                                          \
    X(zip_error_strerror) X(zip_fclose) X(zip_file_add) X(zip_file_set_external_attributes) X(zip_file_set_mtime) X(zip_file_strerror) X(zip_fopen)       \
    X(zip_fopen_index) X(zip_fread) X(zip_get_error) X(zip_get_name) X(zip_get_num_entries) X(zip_name_locate) X(zip_open)               \
    X(zip_register_cancel_callback_with_state) X(zip_register_progress_callback_with_state)                          \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_file) X(zip_source_free) X(zip_stat)              \
    X(zip_strerror) X(zip_delete) X(zip_stat_index) X(zip_set_archive_comment) X(zip_get_archive_comment)             \
    X(zip_set_default_password) X(zip_file_set_encryption) X(zip_source_function) X(zip_source_make_command_bitmap)    \
    X(zip_error_set) X(zip_error_to_data) X(zip_stat_init)

namespace controls::libzip {

struct Api {
#define VELMORA_ZIP_MEMBER(name) decltype(&::name) name;
    VELMORA_ZIP_FUNCTIONS(VELMORA_ZIP_MEMBER)
#undef VELMORA_ZIP_MEMBER
};

// The library's functions. libzip is as much a part of the installation as Qt: when it cannot
// be opened the program stops with the loader's reason.
const Api& api();

} // namespace controls::libzip
