# Merges the raw profiles that the unit tests wrote and prints the line coverage of each
# folder of src/ (its own files, not those of the folders in it), tests left out. Run by the
# coverage target; see coverage.cmake.
#
#   PROFDATA, COV  llvm-profdata and llvm-cov
#   PROFILES       the folder of raw profiles
#   OUTPUT         where the merged profile and the reports go
#   PROGRAM        the unit tests' program
#   SOURCE_DIR     the tree

cmake_minimum_required(VERSION 3.25)

file(GLOB raw_profiles ${PROFILES}/*.profraw)
if(NOT raw_profiles)
  message(FATAL_ERROR "No raw profiles in ${PROFILES}: run the unit tests first "
                      "(cmake --workflow --preset coverage)")
endif()

set(merged ${OUTPUT}/unit-tests.profdata)
execute_process(COMMAND ${PROFDATA} merge -sparse -o ${merged} ${raw_profiles}
                COMMAND_ERROR_IS_FATAL ANY)

# The sources in src/ alone, their tests left out.
set(cov_args -instr-profile=${merged} ${PROGRAM} "-ignore-filename-regex=_test\\.cc$"
             ${SOURCE_DIR}/src)
execute_process(COMMAND ${COV} report ${cov_args} OUTPUT_FILE ${OUTPUT}/report.txt
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${COV} show -format=html -output-dir=${OUTPUT}/html ${cov_args}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${COV} export -summary-only ${cov_args} OUTPUT_VARIABLE summary
                COMMAND_ERROR_IS_FATAL ANY)

# Lines and covered lines summed by folder.
set(folders "")
string(JSON file_count LENGTH "${summary}" data 0 files)
math(EXPR last "${file_count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${summary}" data 0 files ${i} filename)
  string(JSON lines GET "${summary}" data 0 files ${i} summary lines count)
  string(JSON covered GET "${summary}" data 0 files ${i} summary lines covered)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${name})
  get_filename_component(folder ${name} DIRECTORY)
  string(MAKE_C_IDENTIFIER ${folder} key)
  if(NOT folder IN_LIST folders)
    list(APPEND folders ${folder})
    set(lines_${key} 0)
    set(covered_${key} 0)
  endif()
  math(EXPR lines_${key} "${lines_${key}} + ${lines}")
  math(EXPR covered_${key} "${covered_${key}} + ${covered}")
endforeach()

# A percentage to one decimal, rounded.
function(percent covered lines out)
  math(EXPR tenths "(${covered} * 2000 + ${lines}) / (${lines} * 2)")
  math(EXPR whole "${tenths} / 10")
  math(EXPR tenth "${tenths} % 10")
  set(${out} "${whole}.${tenth} %" PARENT_SCOPE)
endfunction()

# text with blanks to width: after it for a negative width, in front of it otherwise.
function(aligned text width out)
  string(LENGTH "${text}" length)
  string(REGEX REPLACE "^-" "" room ${width})
  math(EXPR room "${room} - ${length}")
  if(room LESS 0)
    set(room 0)
  endif()
  string(REPEAT " " ${room} blanks)
  if(width LESS 0)
    set(${out} "${text}${blanks}" PARENT_SCOPE)
  else()
    set(${out} "${blanks}${text}" PARENT_SCOPE)
  endif()
endfunction()

# One row of the table: the folder, its lines, its covered lines and the share.
function(row folder lines covered out)
  percent(${covered} ${lines} share)
  aligned("${folder}" -24 folder)
  aligned("${lines}" 9 lines)
  aligned("${covered}" 9 covered)
  aligned("${share}" 10 share)
  set(${out} "${folder}${lines}${covered}${share}\n" PARENT_SCOPE)
endfunction()

list(SORT folders)
set(table "Line coverage of the unit tests\n\n")
string(APPEND table "folder                      lines  covered  coverage\n")
set(all_lines 0)
set(all_covered 0)
foreach(folder IN LISTS folders)
  string(MAKE_C_IDENTIFIER ${folder} key)
  row(${folder} ${lines_${key}} ${covered_${key}} line)
  string(APPEND table "${line}")
  math(EXPR all_lines "${all_lines} + ${lines_${key}}")
  math(EXPR all_covered "${all_covered} + ${covered_${key}}")
endforeach()
row("all of src" ${all_lines} ${all_covered} line)
string(APPEND table "${line}\n")
string(APPEND table "Each file: ${OUTPUT}/report.txt\nEach line: ${OUTPUT}/html/index.html\n")
file(WRITE ${OUTPUT}/folders.txt "${table}")
message("${table}")
