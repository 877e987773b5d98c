cmake_minimum_required(VERSION 3.25)

# Checks the map of the source tree: a folder includes only the folders below it, only the
# stores run statements and only core/relogio reads the system's clock. Run by the build (target
# corvane_camadas) on every build; prints each include that breaks the map, each file outside the
# stores that names QSqlQuery or holds a statement's text and each file that reads the system's
# clock, and fails. Usage: cmake -DSRC=<src folder> -P CorvaneCamadas.cmake

# <folder> -> the include prefixes it may use (its own folder always).
set(regra_platform      "platform/;core/")
set(regra_core          "core/")
set(regra_nfce_model    "nfce/model/;core/")
set(regra_nfce_emission "nfce/;core/;platform/;report/")
set(regra_report        "report/;core/")
set(regra_devices       "devices/;core/;platform/;report/")
set(regra_sale          "sale/;devices/;core/;platform/;nfce/;report/")
set(regra_backoffice    "backoffice/;sale/;devices/;core/;platform/;nfce/;report/")

# Nothing below the program's top floor takes anything of it: what the sale and the back office use
# of the running program is handed to them (sale/ambientevenda.h, backoffice/ambiente.h).
set(ainda_sale "")

# Inside a subsystem its roles have one order (<role>:<rank>): a file of a role includes only its
# own role and the roles of a lower rank, so no two roles include each other; roles of one rank
# (the sale's plug-ins) do not include each other either. A file at the subsystem's root is below
# every role, and a role folder missing from the order is refused until it is given its place.
# The sale: its session and plain values, the stores, the closing, the note, the windows, and the
# plug-ins of the sale screen on top, registered by the program's composition.
set(ordem_sale "core:0;store:1;closing:2;nfce:3;ui:4;module:5;fuel:5")
# The frame: files and logs, the database, the serial ports beside it, the windows on top.
set(ordem_platform "core:0;database:1;ports:1;ui:2")
# What a file may still include against the order (<file>><include>): nothing today.
set(ainda_ordem "")
# What a role folder may take of its subsystem's root (raiz_<subsystem>): the port the program hands
# to the subsystem, never the root's own composition, so a root and its folders do not include
# each other. The back office's root registers its windows (registro.*); its folders take only
# what the program hands them (ambiente.h).
set(raiz_sale "sale/ambientevenda.h")
set(raiz_backoffice "backoffice/ambiente.h")

# The rank of `papel` in the order `ordem`, or -1.
function(rank_papel ordem papel saida)
  set(r -1)
  foreach(par IN LISTS ordem)
    if(par MATCHES "^${papel}:([0-9]+)$")
      set(r ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${saida} ${r} PARENT_SCOPE)
endfunction()

set(pastas platform core nfce/model nfce/emission report devices sale backoffice)
set(erros 0)
foreach(pasta IN LISTS pastas)
  string(REPLACE "/" "_" chave "${pasta}")
  set(permitidos "${pasta}/;${regra_${chave}}")
  set(ainda "${ainda_${chave}}")
  file(GLOB_RECURSE arquivos "${SRC}/${pasta}/*.h" "${SRC}/${pasta}/*.cpp")
  foreach(arquivo IN LISTS arquivos)
    file(STRINGS "${arquivo}" linhas REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(linha IN LISTS linhas)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" incluido "${linha}")
      # Headers of the same folder by their own name, and the generated ui_ headers.
      if(NOT incluido MATCHES "/" OR incluido MATCHES "^ui_")
        continue()
      endif()
      set(ok FALSE)
      foreach(prefixo IN LISTS permitidos)
        string(FIND "${incluido}" "${prefixo}" pos)
        if(pos EQUAL 0)
          set(ok TRUE)
          break()
        endif()
      endforeach()
      if(NOT ok AND incluido IN_LIST ainda)
        set(ok TRUE)
      endif()
      file(RELATIVE_PATH rel "${SRC}" "${arquivo}")
      # The order of the subsystem's roles.
      set(topo "")
      if(rel MATCHES "^([a-z]+)/")
        set(topo "${CMAKE_MATCH_1}")
      endif()
      if(ok AND DEFINED ordem_${topo})
        if(incluido MATCHES "^${topo}/([a-z_]+)/" AND NOT "${rel}>${incluido}" IN_LIST ainda_ordem)
          set(alvo "${CMAKE_MATCH_1}")
          if(rel MATCHES "^${topo}/([a-z_]+)/")
            set(papel "${CMAKE_MATCH_1}")
            rank_papel("${ordem_${topo}}" "${papel}" rank)
            rank_papel("${ordem_${topo}}" "${alvo}" rank_alvo)
            if(NOT alvo STREQUAL papel AND (rank LESS 0 OR rank_alvo LESS 0 OR NOT rank_alvo LESS rank))
              set(ok FALSE)
            endif()
          else()
            set(ok FALSE)
          endif()
        endif()
      endif()
      # What a sub-folder takes of its subsystem's root.
      if(ok AND rel MATCHES "^[a-z]+/[a-z_]+/" AND DEFINED raiz_${topo})
        if(incluido MATCHES "^${topo}/[^/]+$" AND NOT incluido IN_LIST raiz_${topo})
          set(ok FALSE)
        endif()
      endif()
      if(NOT ok)
        message("src/${rel}: includes \"${incluido}\", which its folder may not use")
        math(EXPR erros "${erros} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# Statements run only in the stores: QSqlQuery (and QSqlQueryModel, which runs its own) is named,
# and a statement's text (a string that begins with SELECT, INSERT INTO, UPDATE, DELETE FROM,
# MERGE INTO or EXECUTE PROCEDURE/BLOCK, in any case) is written, only by the database layer, a
# subsystem's store/ folder or a store class's own files (<name>store.*), and the top floor's
# stores. Comment lines do not count; the structure upgrade's DDL is not a statement of data.
set(texto_comando "\"[ \t]*([Ss][Ee][Ll][Ee][Cc][Tt]|[Ii][Nn][Ss][Ee][Rr][Tt][ \t]+[Ii][Nn][Tt][Oo]|[Uu][Pp][Dd][Aa][Tt][Ee]|[Dd][Ee][Ll][Ee][Tt][Ee][ \t]+[Ff][Rr][Oo][Mm]|[Mm][Ee][Rr][Gg][Ee][ \t]+[Ii][Nn][Tt][Oo]|[Ee][Xx][Ee][Cc][Uu][Tt][Ee][ \t]+([Pp][Rr][Oo][Cc][Ee][Dd][Uu][Rr][Ee]|[Bb][Ll][Oo][Cc][Kk]))[ \t]")
set(consultas 0)
file(GLOB_RECURSE arquivos "${SRC}/*.h" "${SRC}/*.cpp")
foreach(arquivo IN LISTS arquivos)
  file(RELATIVE_PATH rel "${SRC}" "${arquivo}")
  get_filename_component(nome "${arquivo}" NAME_WE)
  if(rel MATCHES "^platform/database/" OR rel MATCHES "(^|/)store/" OR nome MATCHES "store$"
     OR rel MATCHES "^app/armazem[^/]*$" OR rel MATCHES "^app/upgrade/armazemestrutura\\.")
    continue()
  endif()
  file(STRINGS "${arquivo}" linhas REGEX "QSqlQuery")
  if(linhas)
    message("src/${rel}: names QSqlQuery, which only the stores and the database layer may use")
    math(EXPR consultas "${consultas} + 1")
  endif()
  file(STRINGS "${arquivo}" linhas REGEX "${texto_comando}")
  list(FILTER linhas EXCLUDE REGEX "^[ \t]*//")
  if(linhas)
    list(GET linhas 0 primeira)
    string(STRIP "${primeira}" primeira)
    message("src/${rel}: holds a statement's text, which only the stores and the database layer may hold: ${primeira}")
    math(EXPR consultas "${consultas} + 1")
  endif()
endforeach()

# The date and time are read from the program's clock (core/relogio), which a test sets for the
# whole program; nothing else reads the system's clock or converts its time to local time.
# Measuring elapsed time (QElapsedTimer, steady_clock) is not reading it. Comment lines do not count.
set(leitura_relogio "currentDateTime|QDate::currentDate|QTime::currentTime|currentM?Secs(Since)?Epoch|system_clock::now|[^A-Za-z0-9_.>]time[ \t]*\\([ \t]*(nullptr|NULL|0)[ \t]*\\)|localtime|gmtime|gettimeofday|CLOCK_REALTIME")
set(relogios 0)
foreach(arquivo IN LISTS arquivos)
  file(RELATIVE_PATH rel "${SRC}" "${arquivo}")
  if(rel MATCHES "^core/relogio\\.")
    continue()
  endif()
  file(STRINGS "${arquivo}" linhas REGEX "${leitura_relogio}")
  list(FILTER linhas EXCLUDE REGEX "^[ \t]*//")
  if(linhas)
    list(GET linhas 0 primeira)
    string(STRIP "${primeira}" primeira)
    message("src/${rel}: reads the system's clock, which only core/relogio may read: ${primeira}")
    math(EXPR relogios "${relogios} + 1")
  endif()
endforeach()

if(erros GREATER 0 OR consultas GREATER 0 OR relogios GREATER 0)
  message(FATAL_ERROR "${erros} include(s) break the map of the source tree; "
                      "${consultas} statement(s) outside the stores (QSqlQuery named or a statement's text); "
                      "${relogios} file(s) read the system's clock outside core/relogio")
endif()
