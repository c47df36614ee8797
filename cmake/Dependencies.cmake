# Third-party libraries, all from Debian's packages (see tools/bootstrap.sh).
find_package(Boost 1.74 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
# OpenGL ES 1.1 (common profile) and EGL, from Mesa through the GL vendor-neutral dispatch.
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv1_cm egl)

# The desktop variant compiles against the JDK's jni.h; nothing links libjvm, since every JNI
# call goes through the function tables the virtual machine hands over.
find_path(JNI_HEADER_DIR jni.h
  HINTS /usr/lib/jvm/java-17-openjdk-amd64/include ENV JAVA_HOME PATH_SUFFIXES include
  NO_DEFAULT_PATH)
find_path(JNI_MD_HEADER_DIR jni_md.h HINTS ${JNI_HEADER_DIR}/linux NO_DEFAULT_PATH)
if(NOT JNI_HEADER_DIR OR NOT JNI_MD_HEADER_DIR)
  message(FATAL_ERROR "jni.h not found: install openjdk-17-jdk-headless (tools/bootstrap.sh)")
endif()
add_library(jni_headers INTERFACE)
target_include_directories(jni_headers SYSTEM INTERFACE ${JNI_HEADER_DIR} ${JNI_MD_HEADER_DIR})
