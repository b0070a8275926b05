# Compiles one language's translation, merged with the texts the sources
# have now, and says in one line what it lacks: a text the translation does
# not have yet, or has only as a guess (fuzzy: its original has changed),
# shows in English until its translator sees to it.
#   cmake -DMSGMERGE=... -DMSGFMT=... -DLANGUAGE=fi -DPO=fi.po -DPOT=quiz.pot
#         -DMERGED=merged.po -DCATALOGUE=quiz.mo -P translation_catalogue.cmake
set(ENV{LC_ALL} C)  # msgfmt's counts, read below, in its own words
execute_process(COMMAND ${MSGMERGE} --quiet --no-wrap --output-file=${MERGED} ${PO} ${POT} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSGFMT} --check --statistics --output-file=${CATALOGUE} ${MERGED}
                ERROR_VARIABLE statistics RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "po/${LANGUAGE}.po: ${statistics}")
endif()
set(counts)
foreach(kind IN ITEMS untranslated fuzzy)
  set(count 0)
  if(statistics MATCHES "([0-9]+) ${kind}")
    set(count ${CMAKE_MATCH_1})
  endif()
  list(APPEND counts "${count} ${kind}")
endforeach()
if(NOT counts STREQUAL "0 untranslated;0 fuzzy")
  list(JOIN counts ", " counts)
  message(NOTICE "warning: po/${LANGUAGE}.po: ${counts}, shown in English until translated (docs/translating.md)")
endif()
