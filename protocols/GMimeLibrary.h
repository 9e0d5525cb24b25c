#pragma once
#include <gmime/gmime.h>

// GMime, opened the first time a message is read or written: the programs do not load it and
// the libraries it brings along (GObject, GIO, GPGME, IDN) at their start. GLib stays linked (Qt
// loads it anyway); the two GObject functions used are looked up through GMime, which needs it.
#define VELMORA_GMIME_FUNCTIONS(X) \
    X(g_mime_multipart_add) X(g_mime_message_get_addresses) X(g_mime_stream_mem_new_with_buffer) \
    X(g_mime_stream_mem_new) X(g_mime_stream_mem_get_byte_array) X(g_mime_multipart_new_with_subtype) \
    X(internet_address_list_add) X(g_mime_stream_fs_open) X(g_mime_part_set_content_encoding) \
    X(g_mime_part_set_content) X(g_mime_object_write_to_stream) X(g_mime_object_set_content_type_parameter) \
    X(g_mime_message_get_subject) X(g_mime_message_get_from) X(g_mime_init) \
    X(g_mime_data_wrapper_new_with_stream) X(internet_address_to_string) X(internet_address_mailbox_new) \
    X(internet_address_mailbox_get_addr) X(internet_address_list_new) X(internet_address_list_length) \
    X(internet_address_list_get_address) X(internet_address_list_append) X(internet_address_group_get_members) \
    X(internet_address_get_name) X(g_mime_text_part_new_with_subtype) X(g_mime_stream_flush) \
    X(g_mime_stream_buffer_new) X(g_mime_part_set_filename) X(g_mime_part_new_with_type) \
    X(g_mime_part_is_attachment) X(g_mime_part_get_filename) X(g_mime_part_get_content) \
    X(g_mime_parser_options_set_rfc2047_compliance_mode) \
    X(g_mime_parser_options_set_parameter_compliance_mode) X(g_mime_parser_options_set_fallback_charsets) \
    X(g_mime_parser_options_set_address_compliance_mode) X(g_mime_parser_options_new) \
    X(g_mime_parser_options_free) X(g_mime_parser_new_with_stream) X(g_mime_parser_construct_message) \
    X(g_mime_object_set_disposition) X(g_mime_object_set_content_id) X(g_mime_object_get_content_type) \
    X(g_mime_object_get_content_id) X(g_mime_multipart_foreach) X(g_mime_message_set_subject) \
    X(g_mime_message_set_mime_part) X(g_mime_message_set_message_id) X(g_mime_message_set_date) \
    X(g_mime_message_part_get_message) X(g_mime_message_new) X(g_mime_message_get_reply_to) \
    X(g_mime_message_get_mime_part) X(g_mime_message_get_message_id) X(g_mime_message_get_date) \
    X(g_mime_format_options_set_newline_format) X(g_mime_format_options_free) X(g_mime_format_options_clone) \
    X(g_mime_data_wrapper_write_to_stream) X(g_mime_content_type_get_parameter) \
    X(g_mime_content_type_get_mime_type) X(g_mime_message_part_get_type) X(g_mime_multipart_get_type) \
    X(g_mime_part_get_type) X(internet_address_group_get_type) X(internet_address_set_charset) \
    X(g_mime_object_set_header) X(g_mime_object_remove_header) X(g_object_unref) X(g_type_check_instance_is_a)

namespace controls::gmime {

struct Api {
#define VELMORA_GMIME_MEMBER(name) decltype(&::name) name;
    VELMORA_GMIME_FUNCTIONS(VELMORA_GMIME_MEMBER)
#undef VELMORA_GMIME_MEMBER
};

// The library's functions (g_mime_init is still the caller's). GMime is as much a part of the
// installation as Qt: when it cannot be opened the program stops with the loader's reason.
const Api& api();

// Type checks through the opened library.
inline bool isA(const void* o, GType type)
{
    return o && api().g_type_check_instance_is_a(static_cast<GTypeInstance*>(const_cast<void*>(o)), type);
}
inline bool isMessagePart(const void* o) { return isA(o, api().g_mime_message_part_get_type()); }
inline bool isMultipart(const void* o) { return isA(o, api().g_mime_multipart_get_type()); }
inline bool isPart(const void* o) { return isA(o, api().g_mime_part_get_type()); }
inline bool isAddressGroup(const void* o) { return isA(o, api().internet_address_group_get_type()); }

} // namespace controls::gmime
