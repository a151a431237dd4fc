# Writes the campaign page's template into a C++ source, as one raw string:
#   cmake -DPAGE_HTML=page.html -DPAGE_CPP=page_template.cpp -P embed_page.cmake
file(READ "${PAGE_HTML}" page)
string(FIND "${page}" ")SEQMETERPAGE\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${PAGE_HTML} holds the raw string's closing delimiter")
endif()
file(WRITE "${PAGE_CPP}" "// Made from ${PAGE_HTML} by cmake/embed_page.cmake.\nextern const char kPageTemplate[];\nconst char kPageTemplate[] = R\"SEQMETERPAGE(${page})SEQMETERPAGE\";\n")
