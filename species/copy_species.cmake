# Copies SRC/*.plt into DST; does nothing when SRC holds none.
file(GLOB plants "${SRC}/*.plt")
if(plants)
  file(MAKE_DIRECTORY "${DST}")
  file(COPY ${plants} DESTINATION "${DST}")
endif()
