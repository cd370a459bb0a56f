// What the page gives the module: the functions of wasm import module "gw" (app/web/page_abi.md
// says what each one does). Only the web build declares and calls them.
#pragma once

#include <cstdint>

#define GW_PAGE_IMPORT(name) extern "C" __attribute__((import_module("gw"), import_name(#name)))

// ---- Painting ----
GW_PAGE_IMPORT(draw) void gw_page_draw(const void* bytes, int len);
GW_PAGE_IMPORT(text_width) float gw_page_text_width(const char* utf8, int len, float px, int bold);
GW_PAGE_IMPORT(has_picture) int gw_page_has_picture(const char* name, int len);
GW_PAGE_IMPORT(picture_pixels)
void gw_page_picture_pixels(const char* name, int len, int width, int height, const void* rgba);

// ---- Saved data ----
GW_PAGE_IMPORT(store_write) int gw_page_store_write(const char* text, int len);

// ---- Online ----
GW_PAGE_IMPORT(ws_open) void gw_page_ws_open(int id, const char* url, int len);
GW_PAGE_IMPORT(ws_send) void gw_page_ws_send(int id, const void* bytes, int len);
GW_PAGE_IMPORT(ws_close) void gw_page_ws_close(int id);
/// 0 when the browser knows it is offline (navigator.onLine), else 1.
GW_PAGE_IMPORT(online) int gw_page_online();

// ---- Sound ----
GW_PAGE_IMPORT(audio_clip)
void gw_page_audio_clip(int id, const float* samples, int count, int rate);
GW_PAGE_IMPORT(audio_play) void gw_page_audio_play(int id, int music);
GW_PAGE_IMPORT(audio_stop_music) void gw_page_audio_stop_music();
GW_PAGE_IMPORT(audio_volume) void gw_page_audio_volume(float effects, float music);

// ---- Text field, clipboard, links ----
GW_PAGE_IMPORT(text_field_show)
void gw_page_text_field_show(float x, float y, float w, float h, const char* value, int len,
                             int maxChars, int kind);
GW_PAGE_IMPORT(text_field_hide) void gw_page_text_field_hide();
GW_PAGE_IMPORT(clipboard_read) void gw_page_clipboard_read();
GW_PAGE_IMPORT(clipboard_write) void gw_page_clipboard_write(const char* text, int len);
GW_PAGE_IMPORT(open_url) void gw_page_open_url(const char* url, int len);
GW_PAGE_IMPORT(share)
void gw_page_share(const char* title, int titleLen, const char* url, int urlLen);

// ---- QR codes ----
/// The QR code of the text: size * size bytes (0 light, 1 dark, row by row) at `out` when they
/// fit in `cap`; returns the modules per side, 0 when the text fits no code.
GW_PAGE_IMPORT(qr_matrix)
int gw_page_qr_matrix(const char* text, int len, unsigned char* out, int cap);
