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
pkg_check_modules(LUA53 REQUIRED IMPORTED_TARGET lua5.3-c++)
# The TLS-enabled runtime; its compile flags (WITH_OPENSSL and others) change the context's layout, so every
# unit that includes stdsoap2.h takes them through this target.
pkg_check_modules(GSOAPSSL REQUIRED IMPORTED_TARGET gsoapssl++)
pkg_check_modules(CLUCENE REQUIRED IMPORTED_TARGET libclucene-core)
# The contributed analysers of CLucene (Snowball) ship without a pkg-config file.
find_library(CLUCENE_CONTRIBS_LIBRARY NAMES clucene-contribs-lib REQUIRED)
# Qt 6 Widgets under the native window layer (Zelk_UI_Qt) only.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
