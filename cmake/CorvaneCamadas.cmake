cmake_minimum_required(VERSION 3.25)

# Checks the map of the source tree: a folder includes only the folders below it, and only the
# stores run statements. Run by the build (target corvane_camadas) on every build; prints each
# include that breaks the map and each file outside the stores that names QSqlQuery or holds a
# statement's text, and fails. Usage: cmake -DSRC=<src folder> -P CorvaneCamadas.cmake

# <folder> -> the include prefixes it may use (its own folder always).
set(regra_platform      "platform/")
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

# Inside the sale, the roles below the windows never reach up to them.
set(proibido_sale_core    "sale/ui/;sale/nfce/;sale/module/;sale/fuel/;sale/closing/;app/")
set(proibido_sale_store   "sale/ui/;sale/nfce/;sale/module/;sale/fuel/;app/")
set(proibido_sale_closing "sale/ui/;sale/module/;sale/fuel/")
set(proibido_sale_nfce    "sale/ui/;sale/module/;sale/fuel/;app/")
set(proibido_sale_module  "app/")
set(proibido_sale_fuel    "app/")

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
      # The role folder of a sale file (sale/<role>/...).
      file(RELATIVE_PATH rel "${SRC}" "${arquivo}")
      if(ok AND rel MATCHES "^sale/([a-z]+)/")
        foreach(prefixo IN LISTS proibido_sale_${CMAKE_MATCH_1})
          string(FIND "${incluido}" "${prefixo}" pos)
          if(pos EQUAL 0)
            set(ok FALSE)
          endif()
        endforeach()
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

if(erros GREATER 0 OR consultas GREATER 0)
  message(FATAL_ERROR "${erros} include(s) break the map of the source tree; "
                      "${consultas} statement(s) outside the stores (QSqlQuery named or a statement's text)")
endif()
