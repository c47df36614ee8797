package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

// The library knows the texture-unit limit from the moment it is loaded: objects made before
// anything asks for the properties have every unit. One test only, so that nothing in this VM
// has asked for them earlier; CTest runs it with and without a display.
public class CapabilityLimitsTest {
    @Test
    public void objectsMadeBeforeThePropertyQueryHaveEveryTextureUnit() {
        Appearance appearance = new Appearance();
        VertexBuffer vertices = new VertexBuffer();
        Texture2D texture = new Texture2D(new Image2D(Image2D.RGB, 2, 2));
        VertexArray coordinates = new VertexArray(4, 2, 2);
        appearance.setTexture(1, texture);
        vertices.setTexCoords(1, coordinates, 1, null);

        int units = (Integer) Graphics3D.getProperties().get("maxTextureUnits");
        assertTrue("the device has " + units + " units", units > 1);
        int last = units - 1;
        appearance.setTexture(last, texture);
        assertSame(texture, appearance.getTexture(last));
        assertThrowsExactly(IndexOutOfBoundsException.class,
                "Index out texture units boundary: " + units + " " + units, () -> appearance.setTexture(units, texture));
        vertices.setTexCoords(last, coordinates, 1, null);
        assertSame(coordinates, vertices.getTexCoords(last, null));
        assertThrowsExactly(IllegalArgumentException.class,
                "VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits",
                () -> vertices.setTexCoords(units, coordinates, 1, null));
    }
}
