# Parsing the Qt Widgets headers is most of a client translation unit's compile
# time, and CI builds everything twice on two cores. One precompiled header is
# built for the client libraries and one for the widget test suites; every such
# target reuses it. Compile flags must match the provider's for GCC to accept the
# header, so libraries (-fPIC) and executables (-fPIE) get a provider each; GCC
# falls back to reading the headers when it rejects one, which only costs time.
option(ORVEL_PCH "Use precompiled headers for the Qt-heavy targets" ON)

if(ORVEL_PCH)
  add_library(orvel_qt_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(orvel_qt_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(orvel_qt_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/qt_pch.h)
endif()

# A rejected header costs only time, so say so instead of failing quietly.
function(orvel_warn_rejected_pch target)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()

# orvel_use_qt_pch(target): a client library that links Qt Widgets.
function(orvel_use_qt_pch target)
  if(ORVEL_PCH)
    target_precompile_headers(${target} REUSE_FROM orvel_qt_pch)
    orvel_warn_rejected_pch(${target})
  endif()
endfunction()

# orvel_use_qt_test_pch(target): a test executable that links Qt Widgets.
function(orvel_use_qt_test_pch target)
  if(NOT ORVEL_PCH)
    return()
  endif()
  if(NOT TARGET orvel_qt_test_pch)
    add_executable(orvel_qt_test_pch ${CMAKE_SOURCE_DIR}/cmake/pch_main.cpp)
    target_link_libraries(orvel_qt_test_pch PRIVATE Qt6::Widgets GTest::gtest)
    target_precompile_headers(orvel_qt_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/qt_test_pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM orvel_qt_test_pch)
  orvel_warn_rejected_pch(${target})
endfunction()
