# Third-party libraries, all from Debian packages (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(Imath CONFIG REQUIRED)
find_package(OpenEXR CONFIG REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Lua built as C++: a Lua error unwinds C++ frames (their destructors run) instead of jumping over them.
pkg_check_modules(LUA53 REQUIRED lua5.3-c++)
# Debian's static library: linked when Lua's source package is missing; it also names the package whose
# copyright record the legal notices carry.
find_library(LUA53_STATIC_LIBRARY NAMES liblua5.3-c++.a PATHS ${LUA53_LIBRARY_DIRS} REQUIRED)
# Lua's internal headers (the persistence of coroutines rebuilds interpreter objects) from Debian's source
# package of the installed version, unpacked outside the repository by scripts/fetch-lua-source.sh. A test
# checks that they describe the linked library. Without them (no Debian source archive reachable) the build
# goes on without the persistence of coroutines, and says so.
set(PARVANE_LUA_SOURCE_DIR "" CACHE PATH "Unpacked Debian source package of the installed Lua 5.3")
if(NOT EXISTS "${PARVANE_LUA_SOURCE_DIR}/src/lstate.h")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-lua-source.sh"
                  OUTPUT_VARIABLE _parvane_lua_source RESULT_VARIABLE _parvane_lua_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_parvane_lua_result EQUAL 0 AND EXISTS "${_parvane_lua_source}/src/lstate.h")
    set(PARVANE_LUA_SOURCE_DIR "${_parvane_lua_source}" CACHE PATH
        "Unpacked Debian source package of the installed Lua 5.3" FORCE)
  else()
    message(WARNING "Lua's internal headers are missing (scripts/fetch-lua-source.sh failed): "
                    "coroutines in a script's prepared state cannot be kept in this build")
  endif()
endif()
# The interpreter, linked statically: the persistence of coroutines calls its internal functions, which the
# shared library does not export. With the source package it is built here from that source as C++, with
# Debian's settings: a Lua error throws MyLuaException and the protected calls catch exactly that class
# (LuaErrorUnwinding.h), so every other exception passes through the interpreter's frames. The installed headers
# are those of the same version. Debian's own library catches every exception in its protected calls.
if(EXISTS "${PARVANE_LUA_SOURCE_DIR}/src/lstate.h")
  set(_parvane_lua_units lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate
                         lstring ltable ltm lundump lvm lzio lauxlib lbaselib lbitlib lcorolib ldblib liolib lmathlib
                         loslib lstrlib ltablib lutf8lib loadlib linit)
  list(TRANSFORM _parvane_lua_units PREPEND "${PARVANE_LUA_SOURCE_DIR}/src/")
  list(TRANSFORM _parvane_lua_units APPEND ".c")
  set_source_files_properties(${_parvane_lua_units} PROPERTIES LANGUAGE CXX)
  add_library(Lua53 STATIC ${_parvane_lua_units})
  target_compile_definitions(Lua53 PRIVATE LUA_COMPAT_5_2 LUA_USE_LINUX)
  target_compile_options(Lua53 PRIVATE -w -include
                         "${PROJECT_SOURCE_DIR}/PVN/Source/PVNLibComponents/Scripts/LuaErrorUnwinding.h")
  target_include_directories(Lua53 SYSTEM INTERFACE ${LUA53_INCLUDE_DIRS})
  target_link_libraries(Lua53 PUBLIC m ${CMAKE_DL_LIBS})
  set(PARVANE_LUA_OWN_UNWINDING 1)
else()
  set(PARVANE_LUA_OWN_UNWINDING 0)
  message(WARNING "Lua's source package is missing: the build links Debian's interpreter, whose protected calls "
                  "catch every exception")
  add_library(Lua53 INTERFACE)
  target_include_directories(Lua53 SYSTEM INTERFACE ${LUA53_INCLUDE_DIRS})
  target_link_libraries(Lua53 INTERFACE "${LUA53_STATIC_LIBRARY}" m ${CMAKE_DL_LIBS})
endif()
add_library(Lua53Internal INTERFACE)
target_link_libraries(Lua53Internal INTERFACE Lua53)
if(EXISTS "${PARVANE_LUA_SOURCE_DIR}/src/lstate.h")
  target_include_directories(Lua53Internal SYSTEM INTERFACE "${PARVANE_LUA_SOURCE_DIR}/src")
  target_compile_definitions(Lua53Internal INTERFACE PARVANE_LUA_INTERNALS=1)
  # The Debian versions of the headers' source package and of the installed library, for the test that
  # compares them.
  file(STRINGS "${PARVANE_LUA_SOURCE_DIR}/debian/changelog" _parvane_lua_changelog LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([^)]*)\\)" _parvane_lua_match "${_parvane_lua_changelog}")
  set(PARVANE_LUA_SOURCE_VERSION "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND dpkg-query -W -f=\${Version} liblua5.3-dev OUTPUT_VARIABLE PARVANE_LUA_LIBRARY_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# The TLS-enabled runtime; its compile flags (WITH_OPENSSL and others) change the context's layout, so every
# unit that includes stdsoap2.h takes them through this target.
pkg_check_modules(GSOAPSSL REQUIRED IMPORTED_TARGET gsoapssl++)
pkg_check_modules(CLUCENE REQUIRED IMPORTED_TARGET libclucene-core)
# The contributed analysers of CLucene (Snowball) ship without a pkg-config file.
find_library(CLUCENE_CONTRIBS_LIBRARY NAMES clucene-contribs-lib REQUIRED)
# Qt 6 Widgets under the native window layer (Zelk_UI_Qt) only; Qt Test drives input in its tests.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
# The window layer reads other programs' X11 clipboard selections itself, to cap their size while reading.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# QScintilla for Qt 6: the editing component of the script editor, linked by the control
# library's private sources only (scripts/setup.sh installs libqscintilla2-qt6-dev).
find_library(QSCINTILLA_QT6_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
find_path(QSCINTILLA_QT6_INCLUDE_DIR NAMES Qsci/qsciscintillabase.h PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
