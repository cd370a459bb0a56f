# Writes OUT: a C++ table of every file under DIR (name relative to DIR, bytes), so the
# page's module carries its texts and needs no file system.
#   cmake -DDIR=resources -DOUT=resources_embedded.cpp -P embed_resources.cmake
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(body "")
set(table "")
set(n 0)
foreach(f IN LISTS files)
  file(READ ${DIR}/${f} hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char f${n}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${f}\", f${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Made by cmake/web/embed_resources.cmake from the resources folder.\n"
  "#include \"app/web/embedded_files.h\"\n\nnamespace gw::embedded {\nnamespace {\n${body}"
  "const File kAll[] = {\n${table}};\n}  // namespace\n\n"
  "std::span<const File> files() { return kAll; }\n\n}  // namespace gw::embedded\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
