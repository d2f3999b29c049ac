# Turns the page's template (IN) into a C++ string constant kPageTemplate
# (OUT), so that zarnook-atlas carries its page with it; the page's route
# finder (ROUTES) goes in at the template's @ATLAS_ROUTES@, so that the page
# stays one file.
file(READ "${IN}" text)
file(READ "${ROUTES}" routes)
string(REPLACE "@ATLAS_ROUTES@" "${routes}" text "${text}")
file(WRITE "${OUT}.new"
  "// Made at build time from page/atlas.html and page/routes.js; do not "
  "edit.\n"
  "const char kPageTemplate[] = R\"atlas_page(${text})atlas_page\";\n")
file(RENAME "${OUT}.new" "${OUT}")
