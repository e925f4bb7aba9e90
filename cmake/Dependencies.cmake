# Imported targets for the system libraries, found with pkg-config.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
if(DRIVANE_LOBBEX)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
find_package(Threads REQUIRED)
