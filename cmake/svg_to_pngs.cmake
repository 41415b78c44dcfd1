# cmake -DRSVG=... -DSVG=... -DOUT=... -DSIZES="16;32" -P svg_to_pngs.cmake: one PNG per size.
foreach(size IN LISTS SIZES)
  execute_process(COMMAND ${RSVG} --width ${size} --height ${size} --output ${OUT}/icon-${size}.png ${SVG}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
