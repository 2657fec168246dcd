# tavrin_library(<folder> SOURCES ... DEPS ...): the static library of one folder.
function(tavrin_library folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(tavrin_${folder} STATIC ${ARG_SOURCES})
    target_include_directories(tavrin_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(tavrin_${folder} PUBLIC ${ARG_DEPS})
    tavrin_precompile(tavrin_${folder} ${ARG_DEPS})
endfunction()

# tavrin_precompile(<target> <deps>...): the Qt (and GoogleTest) headers nearly every file of
# the target includes, compiled once per target. Which ones depends on what the target links,
# so a library without widgets never sees their headers.
function(tavrin_precompile target)
    if(NOT TAVRIN_PCH)
        return()
    endif()
    set(deps "${ARGN}")
    set(headers <memory> <vector> <functional> <optional>
        <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
        <QtCore/QMap> <QtCore/QDate> <QtCore/QDateTime> <QtCore/QObject> <QtCore/QFile> <QtCore/QDir>)
    if(deps MATCHES "Qt6::Sql|tavrin_(common|core|platform|shell|customers|till|compliance|dayclose|cash|orders|pawn|interchange|cfdigen|app)")
        list(APPEND headers <QtSql/QSqlDatabase> <QtSql/QSqlQuery> <QtSql/QSqlError> <QtSql/QSqlRecord>)
    endif()
    if(deps MATCHES "Qt6::Widgets|tavrin_(core|platform|shell|customers|till|compliance|dayclose|cash|orders|pawn|interchange|cfdigen|updater|app)|tavrin_testmain")
        list(APPEND headers <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
             <QtWidgets/QPushButton> <QtWidgets/QLayout>)
    endif()
    if(deps MATCHES "GTest")
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Where the shared test material lies: beside the checkout by default; a checkout elsewhere
# (a worktree) points at it with -DTAVRIN_TESTDATA_DIR=<folder>.
# A checkout made elsewhere (a temporary clone) finds it where the project's own checkout lies,
# or through the environment variable of the same name.
set(tavrin_testdata_default "${CMAKE_SOURCE_DIR}/../shared/testdata")
if(DEFINED ENV{TAVRIN_TESTDATA_DIR})
    set(tavrin_testdata_default "$ENV{TAVRIN_TESTDATA_DIR}")
elseif(NOT EXISTS "${tavrin_testdata_default}" AND EXISTS "/work/shared/testdata")
    set(tavrin_testdata_default "/work/shared/testdata")
endif()
set(TAVRIN_TESTDATA_DIR "${tavrin_testdata_default}" CACHE PATH "Shared test material")

# tavrin_tests(<folder> SOURCES ... DEPS ...): one GoogleTest executable per folder, labelled by folder.
# Every test executable links tavrin_testsupport (scripted dialogs, fixtures) and main().
# Tests find the shared test material through TAVRIN_TESTDATA and run windows headless.
function(tavrin_tests folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(exe ${folder}_tests)
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} tavrin_testsupport tavrin_testmain GTest::gtest GTest::gmock)
    tavrin_precompile(${exe} ${ARG_DEPS} tavrin_testmain GTest::gtest)
    target_compile_definitions(${exe} PRIVATE
        TAVRIN_TESTDATA="${TAVRIN_TESTDATA_DIR}"
        TAVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TAVRIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${exe}
        PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()
